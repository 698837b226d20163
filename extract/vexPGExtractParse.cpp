// The parsing step of an extraction: what routine bodies and view queries use, and the
// links of types, conversions and operators to the functions they name.
//
// The catalog has already given every object its structure (routine parameters and
// results, trigger timing and events, rule parts, view columns and query text), and the
// server's dependency catalog has linked views, rules and triggers. The parser only adds
// what the catalog does not record: the tables, views and routines that a PL/pgSQL body
// reads or changes. It leaves the objects' own fields as the catalog gave them.
//
// The parser's task is to find names, not to judge the server's texts: a body or query it
// cannot read is a warning about that object (with the place where the reading stopped),
// never a failure of the extraction. The object keeps what the catalog gave it and takes
// part in the comparison like any other.

#include "extract/vexPGDatabaseExtract.h"

#include "parser/vexPGSQLParser.h"

#include <set>
#include <string>

namespace vex {

void TPGDBExtract::ParseBodiesAndLinkDependencies() {
  TCustomObjs &objs = *Collection();
  LogLine("Parsing bodies...");
  auto parser = TPGSQLParser::New(this);
  // Its messages are collected and reported below as warnings.
  parser->OnErrorMessage = [](TObject *, const std::string &) {};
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
  ReportParseWarnings(*parser->MsgManager());
}

void TPGDBExtract::ReportParseWarnings(const TMsgManager &parserMessages) {
  // The first message of an object says where its reading stopped; what follows it is
  // mostly the echo of that first difficulty.
  std::set<const TObject *> reported;
  for (const auto &message : parserMessages.Messages()) {
    if (message->MsgType != mt_Err && message->MsgType != mt_Wrn)
      continue;
    if (message->Obj != nullptr && !reported.insert(message->Obj).second)
      continue;
    const std::string text = message->Msg + " (line " + std::to_string(message->PosY) + ", column " +
                             std::to_string(message->PosX) + ")";
    MsgManager()->AddObjMsg(text, message->Obj, message->PosX, message->PosY, mt_Wrn);
    LogLine("Warning: " + text);
  }
}

} // namespace vex
