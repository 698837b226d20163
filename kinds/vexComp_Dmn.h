#pragma once
// Domains and user-defined types (one class for both), with the PostgreSQL type options,
// and conversions: their CREATE and DROP texts and their create and drop hooks. The
// comparer routines that turn their differences into statements are TKorrin's
// (CreateDomains, AlterDomains, AlterDomainCheck, DropDomains and the conversion steps).

#include "kinds/vexComp_Tbl.h"
#include "schema/vexClasses.h"

#include <memory>
#include <string>
#include <vector>

namespace vex {

class TDmnData;

// PostgreSQL options of a type. PGType tells a type from a domain; a composite type has
// attributes in Flds, a base type its support functions and storage options, an
// enumeration its labels and a range type its subtype and support functions.
class TPGTypeOptions : public TObject {
public:
  explicit TPGTypeOptions(TDmnData *aDmnData) : dmnData(aDmnData) {}

  // What follows the type name in CREATE TYPE: the attribute list of a composite type,
  // else the option list of a base type.
  std::string OptionsDef() const;
  // Appends an attribute (taking it) with the type as its owner, and returns it.
  TFldData *AddField(std::unique_ptr<TFldData> aFld);

  bool PGType = false;
  std::string Input, Output, Receive, Send, Analyze;
  std::int32_t InternalLength = -1; // -1: not set
  std::int32_t ExternalLength = -1; // -1: not set
  bool PassedByValue = false;
  TDBFieldType Alignment = iftInt4;
  std::string Storage = "plain";
  std::string Default;
  std::unique_ptr<TFldData> Element; // element type of an array type
  std::string Delimiter;
  TFldList Flds; // attributes of a composite type, in order

  // The kind of type, as pg_type.typtype has it: 'b' base, 'c' composite, 'e' enumeration,
  // 'r' range.
  char TypType = 'b';
  TStringList EnumLabels; // labels of an enumeration, in their sort order
  // Clauses of a range type, each written as the server names the object (qualified
  // where it is not on the path); empty when the subtype's default applies.
  std::string RangeSubtype, RangeOpClass, RangeCollation, RangeCanonical, RangeSubtypeDiff,
      RangeMultirange;

  bool IsEnum() const { return PGType && TypType == 'e'; }
  bool IsRange() const { return PGType && TypType == 'r'; }
  // " AS ENUM (...)" and " AS RANGE (...)".
  std::string EnumDef() const;
  std::string RangeDef() const;

private:
  std::string AttributesDef() const;
  std::string BaseOptionsDef() const;

  TDmnData *dmnData;
};

// A label of an enumeration as the statements write it: a string literal.
std::string EnumLabelLiteral(const std::string &aLabel);

// A check constraint of a domain: its name and the server's text of it ("CHECK (...)",
// followed by " NOT VALID" when the values stored before it were not checked).
struct TDomainCheck {
  std::string Name;
  std::string Definition;

  bool NotValid() const;
  friend bool operator==(const TDomainCheck &, const TDomainCheck &) = default;
};

// A domain or a user-defined type.
class TDmnData : public TDbObj {
public:
  explicit TDmnData(TCustomObjs *aObjs);
  ~TDmnData() override;

  TDbObjClass ObjClass() const override { return TDbObjClass::Dmn; }
  std::string ClassName() const override { return "TDmnData"; }
  bool IsPGType() const override { return PGOptions->PGType; }

  std::string GetCaption() const override { return ObjName(); }
  // CREATE DOMAIN (with its checks that are valid) or CREATE TYPE.
  std::string Def() const override;
  // Made, the domain gets the checks CREATE DOMAIN cannot give it.
  void CreateDependDef() override;
  void DoBeforeDrop() override;
  void DoAfterDrop() override { TDbObj::DoAfterDrop(); }
  void DoBeforeCreate() override;
  // DROP DOMAIN or DROP TYPE.
  std::string DropDef() const override;

  // The CREATE TYPE text.
  std::string PGTypeDef() const;
  // ALTER DOMAIN ... ADD CONSTRAINT for CHECK.
  std::string AddCheckDef(const TDomainCheck &aCheck) const;
  // The NOT VALID checks, which only ALTER DOMAIN can add, once the domain exists.
  void AddNotValidChecks();
  // The data column's type text.
  std::string TypeDef() const { return fData->TypeDef(); }
  // The data column: type, nullability, default and check of a domain.
  TFldData &Data() { return *fData; }
  const TFldData &Data() const { return *fData; }

  std::string SysDataType;
  std::string OracleType, OracleVArray, OracleObjFlds;
  TStringList MemberPrcs;
  TStringList Attribute;
  bool AttrCascade = false;
  std::string TimeStamp, OID, UnderType;
  std::unique_ptr<TTypeDirective> TypeDirective;
  std::unique_ptr<TPGTypeOptions> PGOptions;
  bool MSSQLType = false;
  // The check constraints of a domain, each by its name; read from the catalog.
  std::vector<TDomainCheck> Checks;
  // The master's domain was made again in this script as it is (RemakeDomain): nothing of
  // it is left to alter.
  bool Remade = false;

private:
  // Drops the types of this collection whose attributes use this domain.
  void DropTypesUsingIt();

  std::unique_ptr<TFldData> fData;
};

// A conversion between two encodings.
class TCnvData : public TDbObj {
public:
  explicit TCnvData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboConversion); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Cnv; }
  std::string ClassName() const override { return "TCnvData"; }
  std::string Def() const override;
  std::string DropDef() const override;

  bool DefConv = false;  // a DEFAULT conversion
  std::string ForSource; // source encoding
  std::string ToDest;    // destination encoding
  std::string ConvFunc;  // conversion function, in the conversion's schema

private:
  // Quoted schema and "." (nothing without a schema), then NAME quoted.
  std::string Qualified(const std::string &name) const;
};

} // namespace vex
