/*
 * Builds PostgreSQL publication text and brings target publications in line with the master ones.
 * TPblTable and TPblData turn the table list, schema list and options into the FOR and WITH
 * clauses. AlterPublications first drops each existing target publication that has no master twin
 * or whose all-tables flag differs from its twin's. It then creates master publications that do
 * not exist yet, and for existing ones issues SET or DROP statements wherever the options or
 * object text differ. One group comment and one separator enclose whatever it emits.
 */
#include "kinds/vexComp_Pbl.h"

#include "compare/vexKorrin.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TPblTable, TPblData

std::string TPblTable::Def() const {
  // Example: Name s.t, Columns "a, b" and Where "a > 0" give "TABLE s.t (a, b) WHERE (a > 0)".
  // Columns and Where are inserted as stored text.
  std::string text = "TABLE " + Name;
  if (!Columns.empty())
    text += " (" + Columns + ")";
  if (!Where.empty())
    text += " WHERE (" + Where + ")";
  return text;
}

std::string TPblData::ObjectsDef() const {
  std::string text;
  // Tables come before schemas. With no tables and no schemas the result is empty, which Def and
  // AlterPublications treat as having no object list.
  for (const TPblTable &table : Tables)
    text += (text.empty() ? "" : ", ") + table.Def();
  for (const std::string &schema : Schemas)
    text += (text.empty() ? "" : ", ") + std::string("TABLES IN SCHEMA ") + schema;
  return text;
}

std::string TPblData::OptionsDef() const {
  // Both options are always written, so comparing two OptionsDef strings compares both settings at
  // once.
  return "publish = " + QuoteLiteral(Publish, dbPostgreSQL) +
         ", publish_via_partition_root = " + (ViaRoot ? "true" : "false");
}

std::string TPblData::Def() const {
  std::string text = "CREATE PUBLICATION " + QuoteIdent(ObjName());
  // AllTables takes precedence, and any table or schema lists are then left out of the text.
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

// ---------------------------------------------------------------------------------------
// Comparer step for publications

void TKorrin::AlterPublications() {
  bool started = false;
  auto startGroup = [&] {
    if (!started)
      AddGroupComment("Publications...");
    started = true;
  };
  for (TDbObj *obj : Target().Pbl) {
    const auto *twin = static_cast<const TPblData *>(obj->RefObj());
    // The all-tables flag is never altered in place; a target whose flag differs from its twin's
    // is dropped here, as is one with no twin.
    if (obj->CompExclude || !obj->GetObjCreated() ||
        (twin != nullptr && twin->AllTables == static_cast<TPblData *>(obj)->AllTables))
      continue;
    startGroup();
    obj->DropDependDef();
  }
  for (TDbObj *obj : Master().Pbl) {
    auto *master = static_cast<TPblData *>(obj);
    const auto *target = static_cast<const TPblData *>(master->RefObj());
    if (master->CompExclude)
      continue;
    if (!master->GetObjCreated()) {
      startGroup();
      master->CreateDependDef();
      if (Compares(coDescription) && !master->Description().empty())
        AddDescription(master);
      continue;
    }
    auto alter = [&](const std::string &text) {
      startGroup();
      ForObj(master, Exec().Add(master->AlterDef(text), stStatement, master->ObjName(), dboPublication, odbAlter, ""));
    };
    // Options and objects are compared as generated text, so a different list order also counts as
    // a difference.
    if (master->OptionsDef() != target->OptionsDef())
      alter("SET (" + master->OptionsDef() + ")");
    if (master->ObjectsDef() != target->ObjectsDef()) {
      if (!master->ObjectsDef().empty()) {
        alter("SET " + master->ObjectsDef());
      } else {
        // SET takes no empty list: what the target lists goes one by one.
        std::string listed;
        // The DROP list names target tables by name only, without columns or filter. For example,
        // target table t1 and schema s give "DROP TABLE t1, TABLES IN SCHEMA s".
        for (const TPblTable &table : target->Tables)
          listed += (listed.empty() ? "TABLE " : ", TABLE ") + table.Name;
        for (const std::string &schema : target->Schemas)
          listed += (listed.empty() ? "" : ", ") + std::string("TABLES IN SCHEMA ") + schema;
        alter("DROP " + listed);
      }
    }
    if (Compares(coDescription) && master->Description() != target->Description())
      AddDescription(master);
  }
  if (started)
    AddSeparator();
}

} // namespace vex
