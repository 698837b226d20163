#pragma once
// The PostgreSQL script executor: the general executor with PostgreSQL's terminator, a
// search-path switch whenever the created objects change schema, and a run that opens its
// connection first and leaves it open.

#include "script/vexSQL_Exec.h"

#include <string>

namespace vex {

class TPGSQLExec : public TSQLExec {
public:
  explicit TPGSQLExec(TComponent *aOwner = nullptr);

  std::string ClassName() const override { return "TPGSQLExec"; }

  void DoStatementAdd(TStatement *st, bool &Accept) override;
  // A new non-empty schema adds "SET SEARCH_PATH=" with the schema as a quoted identifier.
  void SetCurrentSchema(const std::string &aValue) override;
  // Replaces the statements by those parsed from ASCRIPT. No DDL parser is part of the
  // library yet, so this reports that the script cannot be loaded.
  void LoadScript(const TStringList &aScript) override;
  // Opens the connection (when there is something to run) and runs the script.
  bool ExecuteScript() override;

  // Schemas for unqualified names while a script is loaded.
  std::string SearchPath = "public";
};

} // namespace vex
