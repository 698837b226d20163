#pragma once
// Publications of logical replication: CREATE, ALTER and DROP PUBLICATION. A publication
// belongs to the database (it has no schema); it publishes all tables, or the tables and
// schemas it lists, each table with its column list and row filter. A publication whose
// "all tables" changes is made again; otherwise its options and its list are set in place
// (ALTER PUBLICATION ... SET), so that subscribers keep it.

#include "schema/vexClasses.h"

#include <string>
#include <vector>

namespace vex {

// A table a publication lists.
struct TPblTable {
  std::string Name;    // qualified, as SQL
  std::string Columns; // the column list as SQL ("a, b"); empty: every column
  std::string Where;   // the row filter expression as the server renders it; empty: none

  // "TABLE name (columns) WHERE (filter)".
  std::string Def() const;
  bool operator==(const TPblTable &other) const { return Def() == other.Def(); }
};

class TPblData : public TDbObj {
public:
  explicit TPblData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboPublication); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Pbl; }
  std::string ClassName() const override { return "TPblData"; }
  std::string Def() const override;
  std::string DropDef() const override;
  std::string DescriptionKindWord() const override { return "PUBLICATION"; }

  // "TABLE ..., TABLES IN SCHEMA ..." of the tables and schemas listed, in their order.
  std::string ObjectsDef() const;
  // The WITH options: publish and publish_via_partition_root.
  std::string OptionsDef() const;
  // ALTER PUBLICATION with TEXT after the name.
  std::string AlterDef(const std::string &aText) const;

  bool AllTables = false;
  std::string Publish = "insert, update, delete, truncate";
  bool ViaRoot = false;
  std::vector<TPblTable> Tables; // by name
  std::vector<std::string> Schemas; // quoted, by name
};

} // namespace vex
