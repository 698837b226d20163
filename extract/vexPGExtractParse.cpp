// The parsing step of an extraction: what routine bodies and view queries use, and the
// links of types, conversions and operators to the functions they name.
//
// The catalog has already given every object its structure (routine parameters and
// results, trigger timing and events, rule parts, view columns and query text), and the
// server's dependency catalog has linked views, rules and triggers. The parser only adds
// what the catalog does not record: the tables, views and routines that a PL/pgSQL body
// reads or changes. It leaves the objects' own fields as the catalog gave them.

#include "extract/vexPGDatabaseExtract.h"

#include "script/vexPGSQLParser.h"

namespace vex {

void TPGDBExtract::ParseBodiesAndLinkDependencies() {
  TCustomObjs &objs = *Collection();
  LogLine("Parsing bodies...");
  auto parser = TPGSQLParser::New(this);
  parser->OnErrorMessage = fOnErrorMessage;
  parser->SetUpdateProgress(false);
  for (TDbObj *routine : objs.Prc) {
    parser->ParseReferences(routine);
    ProcessMessages();
  }
  for (TDbObj *view : objs.Viw) {
    parser->ParseReferences(view);
    ProcessMessages();
  }
  LogLine("Linking dependencies...");
  // Keys and indexes are linked from their catalog rows (LinkKeysAndIndexes); what is left
  // are the links only this dialect knows.
  parser->LinkPGDepend();
  MsgManager()->CopyFrom(parser->MsgManager());
}

} // namespace vex
