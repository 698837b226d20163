#include "script/vexPGSQLExec.h"

#include "script/vexParser.h"


namespace vex {

namespace {

// The schema is an identifier: quoted, a name with capitals, blanks or quotes neither
// breaks the script nor changes what the statement does.
std::string SearchPathText(const std::string &aQuotedSchema) { return "SET SEARCH_PATH=" + aQuotedSchema; }

} // namespace

TPGSQLExec::TPGSQLExec(TComponent *aOwner) : TSQLExec(aOwner) { fDatabaseType = dbPostgreSQL; }

void TPGSQLExec::DoStatementAdd(TStatement *st, bool &Accept) { TSQLExec::DoStatementAdd(st, Accept); }

void TPGSQLExec::SetCurrentSchema(const std::string &aValue) {
  if (aValue.empty() || aValue == fCurrentSchema)
    return;
  if (!fSearchPathDeferred)
    Add(SearchPathText(QuoteName(aValue)), stStatement, std::string(), dboUnknown, odbUnknown, std::string());
  TSQLExec::SetCurrentSchema(aValue);
}

std::unique_ptr<TStatement> TPGSQLExec::NewSearchPathStatement(const std::string &aSchema) {
  std::unique_ptr<TStatement> set = NewStatement();
  set->Text = {SearchPathText(QuoteName(aSchema))};
  set->Typ = stStatement;
  set->Term = StatementTerminator(fDatabaseType);
  set->Len = 1;
  set->Shema = aSchema;
  return set;
}

std::unique_ptr<TCustomSQLParser> TPGSQLExec::CreateParser() {
  return fParserFactory ? fParserFactory() : nullptr;
}

void TPGSQLExec::LoadScript(const TStringList &aScript) {
  Clear();
  fMsgMngr->Clear();
  std::unique_ptr<TCustomSQLParser> parser = CreateParser();
  if (!parser) {
    DoLogNextLine("Loading script...");
    // Reporting this keeps a caller from running an empty script as if it were the one
    // it loaded.
    DoMsgErr("No PostgreSQL DDL parser is available: the script cannot be loaded.", nullptr);
    return;
  }
  // The objects of the script only serve the parser's lookups while it reads.
  TCustomObjs objs;
  objs.SetDatabaseType(dbPostgreSQL);
  parser->OnErrorMessage = fOnErrorMessage;
  parser->OnLogNextLine = fOnLogNextLine;
  parser->OnProgressUpdate = fOnProgressUpdate;
  parser->SetScriptFileName(fScriptFileName);
  parser->OnAddStatement = [this](TObject *, const std::string &aText, TStatType aTyp,
                                  const std::string &aObjName, TDbObject aObjType,
                                  TDbOperation aOperation, const std::string &aOwnName,
                                  TObject *&Statement) {
    Statement = Add(aText, aTyp, aObjName, aObjType, aOperation, aOwnName);
  };
  DoLogNextLine("Loading script...");
  parser->ParseScript(aScript, &objs);
  fMsgMngr->CopyFrom(parser->MsgManager());
  DoLogNextLine("Script loaded.");
}

bool TPGSQLExec::ExecuteScript() {
  // An empty script is reported without touching the connection.
  if (fConnection != nullptr && !StatSeq.empty())
    fConnection->SetConnected(true);
  return TSQLExec::ExecuteScript();
}

} // namespace vex
