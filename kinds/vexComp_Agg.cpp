/*
 * Builds the SQL texts for aggregates and event triggers from their fields. An aggregate's replace
 * text is derived from its CREATE text. Its emptying step drops it, since there is no body to
 * rewrite.
 */
#include "kinds/vexComp_Agg.h"

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

} // namespace

// ---------------------------------------------------------------------------------------
// TAggData

std::string TAggData::GetObjKeyDef() const {
  // The key is not quoted and leaves out the schema when it is empty: schema "s", name "agg",
  // Arguments "integer" give "s.agg(integer)", and an empty schema gives "agg(integer)".
  return (Schema().empty() ? ObjName() : Schema() + "." + ObjName()) + "(" + Arguments + ")";
}

std::string TAggData::Def() const {
  return "CREATE AGGREGATE " + QuoteIdent(Schema()) + "." + QuoteIdent(ObjName()) + ParamDef(false) +
         " (" + kCRLF + Options + kCRLF + ")";
}

std::string TAggData::AlterDef() const {
  // Asking for the text sets the executor's current schema first, whenever there is an executor.
  if (TCustomSQLExec *exec = SQLExec())
    exec->SetCurrentSchema(Schema());
  // Cuts the leading "CREATE " (seven characters) off Def and puts "CREATE OR REPLACE " in its
  // place.
  return "CREATE OR REPLACE " + Def().substr(std::string("CREATE ").size());
}

std::string TAggData::DropDef() const {
  return "DROP AGGREGATE " + QuoteIdent(Schema()) + "." + QuoteIdent(ObjName()) + ParamDef(false);
}

void TAggData::AssignEmptyBody(bool GenSQL) {
  // Only with GenSQL is the drop produced; otherwise the call changes nothing.
  if (GenSQL)
    DropDependDef();
}

// ---------------------------------------------------------------------------------------
// TEvtTrgData

std::string TEvtTrgData::Def() const {
  std::string text = "CREATE EVENT TRIGGER " + QuoteIdent(ObjName()) + " ON " + Event;
  if (!Tags.empty())
    text += std::string(kCRLF) + "WHEN TAG IN (" + Tags + ")";
  return text + kCRLF + "EXECUTE FUNCTION " + Function + "()";
}

std::string TEvtTrgData::DropDef() const { return "DROP EVENT TRIGGER " + QuoteIdent(ObjName()); }

std::string TEvtTrgData::EnableDef() const {
  const std::string prefix = "ALTER EVENT TRIGGER " + QuoteIdent(ObjName());
  // 'O', the usual firing state, and any letter not listed fall to the default, which yields no
  // statement.
  switch (Enabled) {
  case 'D': return prefix + " DISABLE";
  case 'R': return prefix + " ENABLE REPLICA";
  case 'A': return prefix + " ENABLE ALWAYS";
  default: return {};
  }
}

} // namespace vex
