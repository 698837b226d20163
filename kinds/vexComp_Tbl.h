#pragma once
// Tables, their columns and schemas: the objects, the column data types with their type
// names, the PostgreSQL DDL they render and their create and drop hooks.

#include "schema/vexClasses.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vex {

// Column data types. Ordinals are fixed; every value but iftDomain has a type name, and a
// PostgreSQL column writes that name in lower case.
enum TDBFieldType : std::uint8_t {
  iftUnknown,
  iftInteger,
  iftBigInt,
  iftFloat,
  iftDoublePrecision,
  iftFloat4,
  iftFloat8,
  iftTinyInt,
  iftReal,
  iftDouble,
  iftNumber,
  iftLong,
  iftLongRaw,
  iftVarchar,
  iftChar,
  iftLongVarchar,
  iftVarChar2,
  iftDate,
  iftTime,
  iftTimeStamp,
  iftTimeTZ,
  iftTimeStampTZ,
  iftSmallDateTime,
  iftGraphic,
  iftVarGraphic,
  iftGeometry,
  iftPoint,
  iftCurve,
  iftLineString,
  iftSurface,
  iftPolygon,
  iftGeometryCollection,
  iftMultiPoint,
  iftMultiCurve,
  iftMultiLineString,
  iftMultiSurface,
  iftMultiPolygon,
  iftBlob,
  iftClob,
  iftDbClob,
  iftBinary,
  iftLongBinary,
  iftNumeric,
  iftDecimal,
  iftText,
  iftNChar,
  iftNVarChar,
  iftNVarChar2,
  iftNText,
  iftNClob,
  iftSmallInt,
  iftQuad,
  iftCstring,
  iftNationalChar,
  iftRaw,
  iftRowID,
  iftURowID,
  iftMediumInt,
  iftYear,
  iftDateTime,
  iftTinyBlob,
  iftMediumBlob,
  iftLongBlob,
  iftTinyText,
  iftMediumText,
  iftLongText,
  iftEnum,
  iftSet,
  iftBit,
  iftVarBit,
  iftMoney,
  iftSmallMoney,
  iftGuid,
  iftVarBinary,
  iftImage,
  iftBFile,
  iftUniqueIdent,
  iftSysName,
  iftSqlVariant,
  iftCursor,
  iftCursorVarying,
  iftTable,
  iftXml,
  iftIntervalYearToMonth,
  iftIntervalDayToSecond,
  iftSerial,
  iftBigSerial,
  iftByteA,
  iftInterval,
  iftInt2,
  iftInt4,
  iftInt8,
  iftOID,
  iftBoolean,
  iftDomain
};

inline constexpr int DBFieldTypeCount = 95;
static_assert(iftDomain == DBFieldTypeCount - 1);

// The type name as listed (upper case, except the geometry names); empty for iftDomain.
const std::string &DBFieldTypeName(TDBFieldType aType);
// The first type whose name equals ANAME upper-cased; iftUnknown when none does.
TDBFieldType DBFieldTypeByName(const std::string &aName);

// One array dimension of a column.
struct TArrayBound {
  std::int32_t Lower = 0;
  std::int32_t Upper = 0; // 0: no upper bound written
};

class TFldData;
class TTblData;

// The columns of a table (or view, or composite type): kept in the order they were added,
// owned, found by exact name in constant time. A repeated name keeps the first column
// findable.
class TFldList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }
  TFldData *Objects(int i) const { return fItems.at(static_cast<size_t>(i)).get(); }
  const std::string &Strings(int i) const;
  TFldData *Find(const std::string &aName) const;
  int IndexOf(const std::string &aName) const;
  // Appends AFLD under ANAME and returns it.
  TFldData *Add(const std::string &aName, std::unique_ptr<TFldData> aFld);
  void Clear();

  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

private:
  std::vector<std::unique_ptr<TFldData>> fItems;
  // Most lists are short and are searched in order; a long one gets an index by name
  // (name -> first position) so that finding every column stays linear.
  static constexpr size_t kIndexedFrom = 32;
  std::unordered_map<std::string, size_t> fIndex;
};

// The parts of a column that few columns have.
struct TFldExtras {
  // The name of a domain or other user type (with its schema apart when the catalog gave
  // it); empty for a built-in type.
  TOptionalText DomainName;
  TOptionalText DomainSchema;
  std::vector<TArrayBound> ArrayBounds;
  TStringList EnumValues; // the labels of an enum type's data column
  TOptionalText CharSet;
  // A domain's check and its constraint name (the data column of a domain).
  TOptionalText CheckDef;
  TOptionalText CtrName;
  TOptionalText Collation;
  TOptionalText CollationSchema;
  // PostgreSQL generated stored column: its expression.
  TOptionalText GeneratedAs;
  // PostgreSQL identity: the qualified name of the sequence the column owns and that
  // sequence's options as CREATE TABLE writes them; ALWAYS, else BY DEFAULT.
  TOptionalText IdentitySequence;
  TOptionalText IdentityOptions;
  // The key (schema.name) of the sequence the default calls; empty when it calls none.
  TOptionalText DefaultSequence;
  bool IdentityAlways = false;
};

// A table column, a view column or a routine parameter.
class TFldData : public TDbObj {
public:
  explicit TFldData(TCustomObjs *aObjs);
  ~TFldData() override;

  TDbObjClass ObjClass() const override { return TDbObjClass::Fld; }
  std::string ClassName() const override { return "TFldData"; }
  // The owner's name as it is now: a column is named with its table, view, type or routine.
  std::string GetOwnName() const override { return OwnObj != nullptr ? OwnObj->ObjName() : std::string(); }
  TDbObj *GetOwnObj() const override { return OwnObj; }

  std::string GetCaption() const override { return ObjName(); }
  // Quoted name, a blank and the type definition; the type definition alone for a
  // nameless column (the data column of a domain).
  std::string Def() const override;
  void DoBeforeDrop() override;
  void DoAfterDrop() override;
  void DoBeforeCreate() override;
  // The ADD statement of the column on its table.
  std::string CreateDef() const override;
  // The DROP statement of the column on its table.
  std::string DropDef() const override;

  // The type text two columns' types are compared by.
  std::string FieldTypeDef() const;
  // The type with its character set, collation, array bounds, NOT NULL, default and check.
  std::string TypeDef() const;
  // The type as written in a definition, without the column attributes.
  std::string TypeNameDef() const;
  // The default as an SQL expression (a value in double quotes becomes a string literal).
  std::string DefValue() const;
  void SetDefValue(const std::string &aValue) { FDefValue = aValue; }
  const std::string &RawDefValue() const { return FDefValue; }
  bool Computed() const { return !Body().empty(); }
  // The domain or type object this column's type names, found in the column's collection.
  TDbObj *DmnData() const;
  bool IsCharType() const;
  bool ArrayBoundsDiff(const TFldData &aFld) const;
  // The domain or type name as SQL: each part quoted, with DomainSchema when it is set.
  std::string DomainTypeName() const;
  // Creates the domain or type this column's type names, and the sequence its default
  // calls, when the script lacks them.
  void CreateUsedDomain();
  // Creates the sequence the default calls when the script lacks it.
  void CreateUsedSequence();
  // The COLLATE clause (with a leading blank); empty when the column has no collation.
  std::string CollateClause() const;
  // The type text with array brackets and collation: what ALTER COLUMN ... TYPE takes.
  std::string FullTypeText() const;

  // What few columns have, out of line: the hundreds of thousands of columns of a large
  // schema pay one pointer for it. Reading gives an empty set when the column has none;
  // EditExtras makes the column its own.
  const TFldExtras &Extras() const { return fExtras ? *fExtras : NoExtras(); }
  TFldExtras &EditExtras();
  // Forgets the user type's name, leaving a column without extras as it is.
  void ClearDomain();

  // Declared by size, widest first, so that the columns carry no padding: a large schema
  // has millions of them. Positions, precision and scale stay far below 32,767 (a table
  // has at most 1,600 columns, a numeric at most 1,000 digits).
  // The type as the server's format_type writes it, modifier included and array brackets
  // left out ("timestamp(6) without time zone", "public.pos"); when set, it is what
  // definitions write and comparisons compare. Empty for types not read from a catalog.
  TSharedText TypeText;
  TOptionalText FDefValue;
  TDbObj *OwnObj = nullptr;
  std::int32_t FieldLength = 0;
  std::int32_t CharLength = 0; // -1: unlimited
  std::int16_t Precision = 0;
  std::int16_t Scale = 0;
  std::int16_t Position = 0;
  std::int16_t PositionTarget = -1;
  TDBFieldType FieldType = iftUnknown;
  TDBFieldType NumericFieldType = iftUnknown;
  TParamInOutType InOut = ioUnknown;
  char Generated = 0;
  bool Nullable : 1 = true;
  bool Exists : 1 = false;
  bool Compare : 1 = false;
  bool Identity : 1 = false;
  // The column comes from a parent table (inheritance or partitioning): the parent creates,
  // retypes and drops it. Local: the table declares it as well.
  bool Inherited : 1 = false;
  bool Local : 1 = true;

  bool IsGeneratedStored() const { return Generated == 's'; }
  bool IsSerial() const { return FieldType == iftSerial || FieldType == iftBigSerial; }
  // "GENERATED ... AS IDENTITY (...)" or "GENERATED ALWAYS AS (...) STORED"; empty for any
  // other column.
  std::string GenerationClause() const;
  // "GENERATED ALWAYS" or "GENERATED BY DEFAULT".
  std::string IdentityKindText() const;

private:
  static const TFldExtras &NoExtras();
  // The owning table as a table; none for view columns and parameters.
  TTblData *OwnTable() const;
  // The owning table's name as written in ALTER TABLE.
  std::string OwnTableFullName() const;
  void DropDependants();

  std::unique_ptr<TFldExtras> fExtras;
};

// A table.
class TTblData : public TDbObj {
public:
  explicit TTblData(TCustomObjs *aObjs);
  ~TTblData() override;

  TDbObjClass ObjClass() const override { return TDbObjClass::Tbl; }
  std::string ClassName() const override { return "TTblData"; }
  std::vector<TDbObj *> GetFieldObjs() const override;
  TDbObj *FindFieldObj(const std::string &aName) const override { return Flds.Find(aName); }
  bool GetSkipComputedDef() const override { return fSkipComputedDef; }
  void SetSkipComputedDef(bool aValue) override { fSkipComputedDef = aValue; }

  bool GetObjCreated() const override { return TDbObj::GetObjCreated(); }
  std::string Def() const override { return CreateDef(); }
  void CreateDependDef() override;
  void DoBeforeDrop() override;
  void DoBeforeCreate() override;
  void DoAfterCreate() override { TDbObj::DoAfterCreate(); }
  // The CREATE TABLE text; no search-path switch, the name is qualified.
  std::string CreateDef() const override;
  // The same with each column written by ACOLUMNDEF instead of its Def.
  std::string CreateDefWith(const std::function<std::string(const TFldData &)> &aColumnDef) const;
  std::string DropDef() const override;

  // Creates every computed column that does not exist yet.
  void CreateComputedFields();
  // Marks every view that uses the table for re-creation.
  void SetViewsReCreateFlag();
  bool HasIdentity() const;
  bool HasComputedColumns() const;

  bool SkipComputedDef() const { return fSkipComputedDef; }
  bool UpdateFieldPosition() const { return fUpdFldPos; }
  // Setting it (to either value) also marks the twin's column order for update.
  void SetUpdateFieldPosition(bool aValue);

  // Appends a column (taking it), sets its owner and returns it.
  TFldData *AddField(std::unique_ptr<TFldData> aFld);

  // The triggers and indexes of this table in its collection, gathered once per
  // comparison (see GatherTableParts) so that dropping many tables stays linear.
  std::vector<TDbObj *> Triggers;
  std::vector<TDbObj *> Indexes;
  bool PartsGathered = false;

  TFldList Flds;
  bool Exists = false;
  bool Compare = false;
  TGrantPrivilegeSet Grant;
  bool GlobalTemporary = false;
  bool LocalTemporary = false;
  TTblOnCommit TblOnCommit = tocUnknown;
  bool Temporary = false;
  TOptionalText AsSelect;
  TOptionalText TableSpace;
  bool VolatileCardinality = false;
  bool WithOids = false;
  // Row-level security: enabled, and forced on the table's owner too.
  bool RowSecurity = false;
  bool ForceRowSecurity = false;
  // Replica identity (kinds/vexComp_Rpl.cpp, compare/vexKorrin_Rpl.cpp): d default, f full,
  // n nothing, i the index ReplicaIndex (empty when that index is gone).
  char ReplicaIdentity = 'd';
  TOptionalText ReplicaIndex;
  // "DEFAULT", "FULL", "NOTHING" or "USING INDEX" and the index.
  std::string ReplicaIdentityDef() const;

  // PostgreSQL table forms (kinds/vexComp_TblForm.cpp, compare/vexKorrin_TblForm.cpp).
  bool Unlogged = false;
  TOptionalText RelOptions;      // storage parameters as "name=value, ..."
  TOptionalText PartitionKey;    // "RANGE (col)" of a partitioned table
  TOptionalText PartitionOf;     // the parent's key ("schema.name") of a partition
  TOptionalText PartitionOfName; // the same as SQL
  TOptionalText PartitionBound;  // "FOR VALUES ..." or "DEFAULT"
  TStringList Parents;         // keys of the INHERITS parents, in their order
  TStringList ParentNames;     // the same as SQL
  // The constraints a partition has from its parent (keys, foreign keys, checks), by name:
  // they stay on the table, as its own, when it is detached.
  TStringList InheritedConstraints;
  bool HasChildren = false;    // partitions or inheriting tables exist (ALTER TABLE ONLY)
  // Dropped and created again by this script: its columns need no changes of their own.
  bool Rebuilt = false;
  // Detached from this parent (its SQL name) to take another bound there.
  TOptionalText ReboundFrom;
  // Of a partitioned table of the target whose partitions change bounds: the table that
  // holds their rows meanwhile (SQL name) and the columns they are moved by; empty when none.
  TOptionalText HoldingTable;
  TOptionalText HeldColumns;
  // Rebuilt with its rows (compare/vexKorrin_TblRows.cpp): the target table whose rebuild
  // reads this table's rows, this table itself or the root of its partition tree; none
  // otherwise.
  TTblData *RowsCarrier = nullptr;
  // Of that root: the partitions of its tree that stay in it, read with it and dropped with it.
  std::vector<TTblData *> CarriedPartitions;
  // Before a rebuild that carries the rows of ACARRIER's tree: the dependants of this table
  // go (views, keys, indexes, triggers), partitions that the master moves out of the tree
  // are detached with their rows, those that stay lose their dependants in turn. The table
  // itself stays, as do its rows; it counts as gone, and no statement drops it here.
  void ReleaseForRebuild(TTblData &aCarrier);

  bool IsPartition() const { return !PartitionOf.empty(); }
  // "DETACH PARTITION" of this partition, then the drop of each constraint it had from its
  // parent, which the detached table would otherwise keep as its own.
  std::vector<std::string> DetachStatements() const;
  bool IsPartitioned() const { return !PartitionKey.empty(); }
  // "ALTER TABLE [ONLY ]name": ONLY when the change must not reach the child tables, which
  // compare their own columns.
  std::string AlterOnlyPrefix() const;
  // The clauses of CREATE TABLE after the column list: INHERITS, PARTITION BY, WITH.
  std::string FormClauses() const;
  // The SET DEFAULT statements of a new child table's inherited columns whose default is
  // not the parent's.
  void SetInheritedDefaults();
  // Before this table is dropped: a child table the master keeps is detached from it (or
  // no longer inherits from it), any other child is dropped first.
  void ReleaseChild(TTblData &aChild);

private:
  void CreateMissingComputedFields();
  void DropOwnTriggersAndIndexes();
  void DropRecordedDependants();

  bool fSkipComputedDef = false;
  bool fUpdFldPos = false;
  bool fCreatingTable = false; // guards the create cascade against dependency cycles
};

// A schema.
class TSchData : public TDbObj {
public:
  explicit TSchData(TCustomObjs *aObjs) : TDbObj(aObjs) {}

  TDbObjClass ObjClass() const override { return TDbObjClass::Sch; }
  std::string ClassName() const override { return "TSchData"; }
  std::string GetOwnName() const override { return OwnName; }
  std::string Def() const override;
  std::string DropDef() const override;

  std::string OwnName; // owner role
};

// True when two tables agree in persistence, storage parameters, partitioning and
// inheritance; two columns in identity and generation.
bool SameTableForm(const TTblData &aMaster, const TTblData &aTarget);
bool SameColumnForm(const TFldData &aMaster, const TFldData &aTarget);

// The table with the key KEY in OBJS (which may be null); none when there is no such table.
TTblData *TableOf(TCustomObjs *objs, const std::string &key);
// ITEMS in one text, SEPARATOR between each two.
std::string JoinedWith(const TStringList &items, const std::string &separator);

// The tables of AOBJS in key order, the child tables (partitions and inheriting tables)
// before the others when ACHILDRENFIRST, after them otherwise.
std::vector<TTblData *> ChildTablesFirst(TCustomObjs &aObjs, bool aChildrenFirst);

// Files each trigger and index of OBJS under its table (Triggers, Indexes of the table).
void GatherTableParts(TCustomObjs &aObjs);

// The domain or type that AFLD's type names, looked up in AOBJS by its key; a name without
// schema is looked up in "public" first.
TDbObj *FindDomain(TCustomObjs &aObjs, const TFldData &aFld);

// True when changing a column's type from FROM's to TO's needs "USING column::type".
bool NeedsConversion(const TFldData &from, const TFldData &to);
// The USING expression that turns COLUMN's values of FROM's type into TO's.
std::string ConversionExpression(const TFldData &from, const TFldData &to, const std::string &column);

// The expression that gives AFROM's values in ACOLUMN the type of ATO, for INSERT ... SELECT:
// ACOLUMN itself where the server converts by assignment.
std::string CopyExpression(const TFldData &aFrom, const TFldData &aTo, const std::string &aColumn);

// " CHECK" and the check expression, parenthesised when the expression is not already.
std::string CheckClause(const std::string &aCheckDef);

} // namespace vex
