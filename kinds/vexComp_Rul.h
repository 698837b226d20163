#pragma once
// Rewrite rules on tables and views.

#include "schema/vexClasses.h"

#include <string>

namespace vex {

class TRulData : public TDbObj {
public:
  explicit TRulData(TCustomObjs *aObjs);

  TDbObjClass ObjClass() const override { return TDbObjClass::Rul; }
  std::string ClassName() const override { return "TRulData"; }
  std::string GetTblName() const override { return TblName; }

  // "CREATE RULE <name> AS ON <event> TO <table> [WHERE <cond>] DO [<action>] [NOTHING]",
  // then the command part on the next line.
  std::string Def() const override;
  // The definition itself: a rule names its table with its schema, so no search-path
  // switch is needed for it.
  std::string CreateDef() const override { return Def(); }
  // "DROP RULE IF EXISTS <name> ON <table>".
  std::string DropDef() const override;

  // The table the rule is attached to, schema-qualified and quoted.
  std::string TableFullName(const std::string &aSchema) const;

  bool Bracket = false;         // not used for PostgreSQL
  std::string RuleExpr;         // the command part: one command, or several in parentheses
  TInsUpdDelType Event = iudUnknown;
  std::string TblName;          // table or view the rule is attached to
  std::string SchName;          // schema of TblName as the rule text names it
  std::string Cond;             // the WHERE condition
  std::string Action;           // "ALSO", "INSTEAD" or empty
  bool Nothing = false;         // the rule does nothing
};

// The event word of a rule definition with its trailing blank; empty for no known event.
std::string RuleEventWord(TInsUpdDelType aEvent);

} // namespace vex
