#include "script/vexPGSQLExec.h"

namespace vex {

TPGSQLExec::TPGSQLExec(TComponent *aOwner) : TSQLExec(aOwner) { fDatabaseType = dbPostgreSQL; }

void TPGSQLExec::DoStatementAdd(TStatement *st, bool &Accept) { TSQLExec::DoStatementAdd(st, Accept); }

void TPGSQLExec::SetCurrentSchema(const std::string &aValue) {
  if (aValue.empty() || aValue == fCurrentSchema)
    return;
  // The schema is an identifier: quoted, a name with capitals, blanks or quotes neither
  // breaks the script nor changes what the statement does.
  Add("SET SEARCH_PATH=" + QuoteName(aValue), stStatement, std::string(), dboUnknown, odbUnknown,
      std::string());
  TSQLExec::SetCurrentSchema(aValue);
}

void TPGSQLExec::LoadScript(const TStringList &aScript) {
  Clear();
  fMsgMngr->Clear();
  DoLogNextLine("Loading script...");
  // Turning script text into statements takes the PostgreSQL DDL parser, which the library
  // does not contain yet. Reporting this keeps a caller from running an empty script as if
  // it were the one it loaded.
  DoMsgErr("No PostgreSQL DDL parser is available: the script cannot be loaded.", nullptr);
}

bool TPGSQLExec::ExecuteScript() {
  // An empty script is reported without touching the connection.
  if (fConnection != nullptr && !StatSeq.empty())
    fConnection->SetConnected(true);
  return TSQLExec::ExecuteScript();
}

} // namespace vex
