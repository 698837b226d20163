/*
 * Writes the DDL of a publication from its fields: each table's clause, the list of objects, the
 * WITH options and the CREATE, ALTER and DROP statements. Def writes FOR ALL TABLES, or FOR
 * followed by the object list, or no FOR clause when that list is empty; the options are written
 * in every case. AlterDef only adds the name, so the caller supplies the action text.
 */
#include "kinds/vexComp_Pbl.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TPblTable, TPblData

std::string TPblTable::Def() const {
  // Name is used as already-written SQL: "public.t" with columns "a, b" and filter "x > 0" gives
  // "TABLE public.t (a, b) WHERE (x > 0)".
  std::string text = "TABLE " + Name;
  if (!Columns.empty())
    text += " (" + Columns + ")";
  if (!Where.empty())
    text += " WHERE (" + Where + ")";
  return text;
}

std::string TPblData::ObjectsDef() const {
  std::string text;
  // Tables come before schemas, each group in its stored order, with ", " only between items.
  for (const TPblTable &table : Tables)
    text += (text.empty() ? "" : ", ") + table.Def();
  for (const std::string &schema : Schemas)
    text += (text.empty() ? "" : ", ") + std::string("TABLES IN SCHEMA ") + schema;
  return text;
}

std::string TPblData::OptionsDef() const {
  // Publish is passed as a quoted literal, and the partition-root option is always spelled true or
  // false.
  return "publish = " + QuoteLiteral(Publish, dbPostgreSQL) +
         ", publish_via_partition_root = " + (ViaRoot ? "true" : "false");
}

std::string TPblData::Def() const {
  std::string text = "CREATE PUBLICATION " + QuoteIdent(ObjName());
  if (AllTables)
    text += " FOR ALL TABLES";
  else if (const std::string objects = ObjectsDef(); !objects.empty())
    text += " FOR " + objects;
  return text + " WITH (" + OptionsDef() + ")";
}

std::string TPblData::DropDef() const { return "DROP PUBLICATION " + QuoteIdent(ObjName()); }

std::string TPblData::AlterDef(const std::string &aText) const {
  return "ALTER PUBLICATION " + QuoteIdent(ObjName()) + " " + aText;
}

} // namespace vex
