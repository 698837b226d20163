/*
 * Builds the SQL texts for domains, PostgreSQL user-defined types and encoding conversions, and
 * orders their creation and dropping around the objects they depend on. A TDmnData is written as
 * CREATE TYPE when its TPGTypeOptions has PGType set; the options then pick the enum, range,
 * composite or base form. Otherwise it is written as CREATE DOMAIN over its data column. Checks
 * ending in NOT VALID are left out of CREATE DOMAIN and added as ALTER DOMAIN statements once
 * CreateDependDef has made the domain. Before a create, the domains it uses are created first;
 * before a drop, the domains, types and views using it are dropped first.
 */
#include "kinds/vexComp_Dmn.h"

#include "schema/vexTextHelpers.h"

namespace vex {

namespace {

// Line break written after an opening parenthesis and between list items of multi-line clauses.
constexpr const char *kCRLF = "\r\n";

// A string literal with inner single quotes doubled.
std::string PlainLiteral(const std::string &text) {
  std::string literal = "'";
  for (char c : text) {
    // For it's the result is 'it''s'.
    if (c == '\'')
      literal += '\'';
    literal += c;
  }
  return literal + "'";
}

} // namespace

std::string EnumLabelLiteral(const std::string &aLabel) {
  // Labels are quoted with PostgreSQL literal rules, whatever the object's own quoting.
  return QuoteLiteral(aLabel, dbPostgreSQL);
}

// ---------------------------------------------------------------------------------------
// TPGTypeOptions

TFldData *TPGTypeOptions::AddField(std::unique_ptr<TFldData> aFld) {
  // The owner is set before the name is read and the field is moved into Flds; the returned
  // pointer stays owned by Flds.
  aFld->OwnObj = dmnData;
  const std::string name = aFld->ObjName();
  return Flds.Add(name, std::move(aFld));
}

std::string TPGTypeOptions::AttributesDef() const {
  // Attributes a and b give " AS (" CRLF, a's Def, "," CRLF, b's Def, ")": a separator goes before
  // every item but the first.
  std::string text = std::string(" AS (") + kCRLF;
  bool first = true;
  for (const auto &fld : Flds) {
    if (!first)
      text += std::string(",") + kCRLF;
    text += fld->Def();
    first = false;
  }
  return text + ")";
}

std::string TPGTypeOptions::BaseOptionsDef() const {
  std::string lines;
  // Every option is written with a trailing "," and CRLF; the last three characters are cut off at
  // the end.
  auto option = [&](const std::string &line) { lines += line + "," + kCRLF; };
  auto function = [&](const char *keyword, const std::string &name) {
    if (!name.empty())
      option(std::string(keyword) + dmnData->QuoteIdent(name));
  };
  function("INPUT = ", Input);
  function("OUTPUT = ", Output);
  function("RECEIVE = ", Receive);
  function("SEND = ", Send);
  function("ANALYZE = ", Analyze);
  // -1 means not set, so only zero or positive lengths are written.
  if (InternalLength >= 0)
    option("INTERNALLENGTH = " + std::to_string(InternalLength));
  if (ExternalLength >= 0)
    option("EXTERNALLENGTH = " + std::to_string(ExternalLength));
  if (PassedByValue)
    option("PASSEDBYVALUE");
  // Written as the lower-case name of its field type; left out only when iftUnknown.
  if (Alignment != iftUnknown)
    option("ALIGNMENT = " + LowerAscii(DBFieldTypeName(Alignment)));
  if (!Storage.empty())
    option("STORAGE = " + Storage);
  if (!Default.empty())
    option("DEFAULT = " + Default);
  if (Element)
    option("ELEMENT = " + Element->Def());
  if (!Delimiter.empty())
    option("DELIMITER = " + QuoteLiteral(Delimiter, dbPostgreSQL));
  // Removes the "," and CRLF (three characters) after the last option; with no options nothing is
  // cut and the result is "(" CRLF ")".
  if (lines.size() >= 3)
    lines.resize(lines.size() - 3);
  return std::string("(") + kCRLF + lines + ")";
}

std::string TPGTypeOptions::OptionsDef() const {
  // Enum and range are chosen before attributes and base options; both tests also require PGType.
  if (IsEnum())
    return EnumDef();
  if (IsRange())
    return RangeDef();
  // A type with attributes in Flds is written as composite, else as a base type.
  return Flds.IsEmpty() ? BaseOptionsDef() : AttributesDef();
}

std::string TPGTypeOptions::EnumDef() const {
  std::string text = " AS ENUM (";
  // Labels x and y give " AS ENUM (" + literal x + ", " + literal y + ")"; with no labels the
  // result is " AS ENUM ()".
  for (size_t i = 0; i < EnumLabels.size(); ++i)
    text += (i == 0 ? "" : ", ") + EnumLabelLiteral(EnumLabels[i]);
  return text + ")";
}

std::string TPGTypeOptions::RangeDef() const {
  // SUBTYPE is always written, even when RangeSubtype is empty; each other clause follows only
  // when set, after "," and CRLF.
  std::string text = " AS RANGE (" + std::string(kCRLF) + "SUBTYPE = " + RangeSubtype;
  auto clause = [&text](const char *keyword, const std::string &value) {
    if (!value.empty())
      text += std::string(",") + kCRLF + keyword + " = " + value;
  };
  clause("SUBTYPE_OPCLASS", RangeOpClass);
  clause("COLLATION", RangeCollation);
  clause("CANONICAL", RangeCanonical);
  clause("SUBTYPE_DIFF", RangeSubtypeDiff);
  clause("MULTIRANGE_TYPE_NAME", RangeMultirange);
  return text + ")";
}

// ---------------------------------------------------------------------------------------
// TDmnData

TDmnData::TDmnData(TCustomObjs *aObjs)
    : TDbObj(aObjs), TypeDirective(std::make_unique<TTypeDirective>()),
      PGOptions(std::make_unique<TPGTypeOptions>(this)),
      fData(std::make_unique<TFldData>(aObjs)) {
  // The data column belongs to the domain, as attributes added through AddField belong to the
  // type.
  fData->OwnObj = this;
  SetObjType(dboDomain);
}

TDmnData::~TDmnData() = default;

std::string TDmnData::PGTypeDef() const {
  return "CREATE TYPE " + ObjFullName() + PGOptions->OptionsDef();
}

bool TDomainCheck::NotValid() const {
  const std::string tail = " NOT VALID";
  // Suffix test; a definition shorter than " NOT VALID" counts as valid.
  return Definition.size() >= tail.size() &&
         Definition.compare(Definition.size() - tail.size(), tail.size(), tail) == 0;
}

std::string TDmnData::Def() const {
  if (PGOptions->PGType)
    return PGTypeDef();
  std::string text = "CREATE DOMAIN " + ObjFullName() + " " + fData->Def();
  // NOT VALID checks are left out here; AddNotValidChecks adds them once the domain exists.
  for (const TDomainCheck &check : Checks)
    if (!check.NotValid())
      text += " CONSTRAINT " + QuoteIdent(check.Name) + " " + check.Definition;
  return text;
}

std::string TDmnData::AddCheckDef(const TDomainCheck &aCheck) const {
  return "ALTER DOMAIN " + ObjFullName() + " ADD CONSTRAINT " + QuoteIdent(aCheck.Name) + " " +
         aCheck.Definition;
}

void TDmnData::AddNotValidChecks() {
  for (const TDomainCheck &check : Checks)
    if (check.NotValid())
      AddStatement(AddCheckDef(check), stStatement, ObjName(), dboDomain, odbAlter, "");
}

void TDmnData::CreateDependDef() {
  // The created state is recorded before the base call, so only the call that itself makes the
  // domain adds the NOT VALID checks, and repeated calls do not add them twice.
  const bool existed = GetObjCreated();
  TDbObj::CreateDependDef();
  if (!existed && GetObjCreated())
    AddNotValidChecks();
}

std::string TDmnData::DropDef() const {
  return (PGOptions->PGType ? "DROP TYPE " : "DROP DOMAIN ") + ObjFullName();
}

void TDmnData::DoBeforeCreate() {
  TDbObj::DoBeforeCreate();
  // Each active link to a domain is created first and then switched off, so later passes do not
  // create it again.
  for (size_t i = 0; i < UseOf().size(); ++i) {
    TDependObj &link = UseOf()[i];
    if (link.Active && link.Obj != nullptr && link.Obj->Is(TDbObjClass::Dmn)) {
      link.Obj->CreateDependDef();
      link.Active = false;
    }
  }
  // The domain a domain is based on, and the types of a composite type's attributes,
  // must exist first even when no dependency link records them.
  fData->CreateUsedDomain();
  for (const auto &attribute : PGOptions->Flds)
    attribute->CreateUsedDomain();
}

void TDmnData::DropTypesUsingIt() {
  if (Objs() == nullptr)
    return;
  for (TDbObj *obj : Objs()->Dmn) {
    // Skips itself, types not yet created (nothing to drop) and entries that are not domains.
    if (obj == this || !obj->GetObjCreated() || !obj->Is(TDbObjClass::Dmn))
      continue;
    auto *type = static_cast<TDmnData *>(obj);
    // A type uses this one when its data column or any of its attributes resolves to it through
    // FindDomain.
    bool uses = FindDomain(*Objs(), type->Data()) == this;
    for (const auto &attribute : type->PGOptions->Flds)
      uses = uses || FindDomain(*Objs(), *attribute) == this;
    if (uses)
      type->DropDependDef();
  }
}

void TDmnData::DoBeforeDrop() {
  TDbObj::DoBeforeDrop();
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    TDbObj *user = link.Obj;
    if (!link.Active || user == nullptr || user == this)
      continue;
    // Domains and views using this one are dropped and their links switched off; a column using it
    // only gets its own DoBeforeDrop and is not dropped here.
    if (user->Is(TDbObjClass::Dmn) || user->Is(TDbObjClass::Viw)) {
      user->DropDependDef();
      link.Active = false;
    } else if (user->Is(TDbObjClass::Fld)) {
      user->DoBeforeDrop();
    }
  }
  // Domains and types based on this one, also when no link records it.
  DropTypesUsingIt();
}

// ---------------------------------------------------------------------------------------
// TCnvData

std::string TCnvData::Qualified(const std::string &name) const {
  // Without a schema the name stands alone; a leading dot would not parse.
  return (Schema().empty() ? std::string() : QuoteIdent(Schema()) + ".") + QuoteIdent(name);
}

std::string TCnvData::Def() const {
  // With DefConv set, schema s, name c and function f this gives CREATE DEFAULT CONVERSION s.c FOR
  // 'src' TO 'dst' FROM s.f, with the names quoted by QuoteIdent; ConvFunc is always qualified
  // with the conversion's own schema.
  return std::string("CREATE ") + (DefConv ? "DEFAULT " : "") + "CONVERSION " +
         Qualified(ObjName()) + " FOR " + PlainLiteral(ForSource) + " TO " +
         PlainLiteral(ToDest) + " FROM " + Qualified(ConvFunc);
}

std::string TCnvData::DropDef() const { return "DROP CONVERSION " + Qualified(ObjName()); }

} // namespace vex
