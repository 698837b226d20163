/*
 * Writes the CREATE and DROP POLICY texts and the description target, each naming the table as the
 * quoted schema and table. The policy's own schema is used as the table's.
 */
#include "kinds/vexComp_Pol.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TPolData

std::string TPolData::GetObjKeyDef() const { return Schema() + "." + TableName + "." + ObjName(); }

std::string TPolData::TableFullName() const {
  return QuoteIdent(Schema()) + "." + QuoteIdent(TableName);
}

std::string TPolData::Def() const {
  std::string text = "CREATE POLICY " + QuoteIdent(ObjName()) + " ON " + TableFullName();
  // Permissive is the server's default, so only a restrictive policy says AS.
  if (!Permissive)
    text += " AS RESTRICTIVE";
  // FOR and TO are always written; their defaults are ALL and PUBLIC.
  text += " FOR " + Command + " TO " + Roles;
  if (!Using.empty())
    text += " USING (" + Using + ")";
  if (!WithCheck.empty())
    text += " WITH CHECK (" + WithCheck + ")";
  return text;
}

std::string TPolData::DropDef() const {
  return "DROP POLICY " + QuoteIdent(ObjName()) + " ON " + TableFullName();
}

std::string TPolData::DescriptionTarget() const {
  return QuoteIdent(ObjName()) + " ON " + TableFullName();
}

} // namespace vex
