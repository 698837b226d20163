#pragma once
// Table constraints: primary keys, unique constraints, foreign keys and checks. Their
// PostgreSQL ADD and DROP CONSTRAINT texts, the rule that recognises a name the server
// generated (such a constraint is paired by its definition instead of its name), and the
// create and drop hooks that keep foreign keys behind the keys they reference. The
// comparer steps are DropKeys and CreateKeys (compare/vexKorrin_Ctr.h).

#include "schema/vexClasses.h"

#include <cstdint>
#include <string>

namespace vex {

enum TConstraintType : std::uint8_t {
  ctPKey,
  ctUnique,
  ctFKey,
  ctCheck,
  ctKey,
  ctDefault,
  ctNotNull,
  ctReferences,
  ctExclude, // PostgreSQL EXCLUDE; Body holds the server's whole definition
};

// Referential action of a foreign key.
enum TUDAction : std::uint8_t {
  udaNoAction,
  udaRestrict,
  udaCascade,
  udaDefault,
  udaNull,
};

enum TMatchAction : std::uint8_t {
  maSimple,
  maFull,
  maPartial,
};

class TCtrData : public TDbObj {
public:
  explicit TCtrData(TCustomObjs *aObjs);
  ~TCtrData() override;

  TDbObjClass ObjClass() const override { return TDbObjClass::Ctr; }
  std::string ClassName() const override { return "TCtrData"; }
  std::string GetTblName() const override { return fTblName; }
  const std::string &GetSysName() const override { return SysName.str(); }
  TCmpObjType GetConstraintKind() const override;
  TStringList GetFieldNames() const override { return Flds; }
  std::string GetRefTblName() const override { return fRefTblName; }
  std::string GetRefSchema() const override { return fRefSchema; }
  TStringList GetRefFieldNames() const override { return RefFlds; }

  // Name, else the generated name, else the definition.
  std::string GetCaption() const override;
  // A nameless constraint is known by its definition; a named one by schema, table and
  // name, since the server only keeps check and foreign-key names apart per table.
  std::string GetObjKeyDef() const override;
  // The ALTER TABLE ... ADD statement.
  std::string Def() const override;
  // Primary and unique keys drop the foreign keys that reference them first.
  void DoBeforeDrop() override;
  // The table and columns the constraint names are created first.
  void DoBeforeCreate() override;
  std::string DropDef() const override;

  // The constraint clause; INCOLUMN leaves out what a column definition cannot carry.
  std::string ConstraintDef(bool InColumn = false) const;
  // The quoted names of Flds (RefFlds) joined by ", ".
  std::string FieldsSeq() const;
  std::string RefFldsSeq() const;
  // Moves a name the server would have generated itself to SysName.
  void CheckSysName();

  TConstraintType ctType() const { return fCtType; }
  // Also sets the object kind.
  void SetctType(TConstraintType aValue);
  const std::string &TblName() const { return fTblName; }
  void SetTblName(const std::string &aValue) { fTblName = aValue; }
  const std::string &RefTblName() const { return fRefTblName; }
  void SetRefTblName(const std::string &aValue) { fRefTblName = aValue; }
  const std::string &RefSchema() const { return fRefSchema; }
  void SetRefSchema(const std::string &aValue) { fRefSchema = aValue; }

  TOptionalText SysName; // the name the server generated (when the user gave none)
  TStringList Flds;
  TStringList RefFlds;
  // The columns ON DELETE SET NULL or SET DEFAULT sets when not all of Flds.
  TStringList DeleteSetFlds;
  TMatchAction Match = maSimple;
  TUDAction OnUpdate = udaNoAction;
  TUDAction OnDelete = udaNoAction;
  std::int32_t FillFactor = 0;
  TOptionalText UsingIndex;
  // The flags stay together, next to the kind below, so that the record carries no padding.
  bool CheckOnCommit = false;
  bool WithCheck = false;
  bool NotForReplication = false;
  bool DeferrableInitiallyDeferred = false;
  // A foreign key or check added NOT VALID: rows already there are not checked.
  bool NotValid = false;
  bool Deferrable = false;

protected:
  // A constraint known by its definition is commented on under the name the server gave
  // it: the target's where it has it, else the one it will generate.
  std::string DescriptionTarget() const override;

private:
  std::string ForeignKeyClause() const;
  // The table as written in ALTER TABLE: quoted, with the schema when there is one.
  std::string QualifiedTable(const std::string &aTable) const;

  TConstraintType fCtType = ctFKey;
  TSharedText fTblName;
  TOptionalText fRefTblName;
  TOptionalText fRefSchema;
};

// The SQL words of a referential action; empty for NO ACTION.
std::string UDActionText(TUDAction aAction);

} // namespace vex
