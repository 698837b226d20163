/*
 * Builds column and table texts for PostgreSQL scripts: type texts, CREATE, ALTER and DROP
 * statements, USING expressions for changed column types, and the dependency work done before
 * creating or dropping. TFldList keeps columns in order and builds a name index once it grows.
 * TFldData writes its type from the catalog's TypeText, from its domain, or from the type-name
 * table, and keeps rarer properties in extras that are allocated only on first write. TTblData
 * creates itself once through a re-entry-guarded CreateDependDef, marking its columns created and
 * creating the domains and sequences they use. Dropping a table first removes its triggers,
 * indexes, constraints and dependent columns.
 */
#include "kinds/vexComp_Tbl.h"

#include "kinds/vexComp_Gnr.h"

#include "kinds/vexComp_Dmn.h"
#include "schema/vexComponent.h"
#include "schema/vexTextHelpers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vex {

namespace {

// Line break placed between the columns of a CREATE TABLE and before its trailing clauses.
constexpr const char *kCRLF = "\r\n";

// Upper-case type names indexed by TDBFieldType. DBFieldTypeName reads an entry and FieldTypeDef
// lower-cases it. Some names appear twice, so a lookup by name returns the first index that holds
// it.
const std::string kFieldTypeNames[DBFieldTypeCount] = {
    "? DataType",
    "INTEGER",
    "BIGINT",
    "FLOAT",
    "DOUBLE PRECISION",
    "FLOAT4",
    "FLOAT8",
    "TINYINT",
    "REAL",
    "DOUBLE",
    "NUMBER",
    "LONG",
    "LONG RAW",
    "VARCHAR",
    "CHAR",
    "LONG VARCHAR",
    "VARCHAR2",
    "DATE",
    "TIME",
    "TIMESTAMP",
    "TIME",
    "TIMESTAMP",
    "SMALLDATETIME",
    "GRAPHIC",
    "VARGRAPHIC",
    "Geometry",
    "Point",
    "Curve",
    "LineString",
    "Surface",
    "Polygon",
    "GeometryCollection",
    "MultiPoint",
    "MultiCurve",
    "MultiLineString",
    "MultiSurface",
    "MultiPolygon",
    "BLOB",
    "CLOB",
    "DBCLOB",
    "BINARY",
    "LONG BINARY",
    "NUMERIC",
    "DECIMAL",
    "TEXT",
    "NCHAR",
    "NVARCHAR",
    "NVARCHAR2",
    "NTEXT",
    "NCLOB",
    "SMALLINT",
    "QUAD",
    "CSTRING",
    "NATIONAL CHAR",
    "RAW",
    "ROWID",
    "UROWID",
    "MEDIUMINT",
    "YEAR",
    "DATETIME",
    "TINYBLOB",
    "MEDIUMBLOB",
    "LONGBLOB",
    "TINYTEXT",
    "MEDIUMTEXT",
    "LONGTEXT",
    "ENUM",
    "SET",
    "BIT",
    "VARBIT",
    "MONEY",
    "SMALLMONEY",
    "GUID",
    "VARBINARY",
    "IMAGE",
    "BFILE",
    "UNIQUEIDENTIFIER",
    "SYSNAME",
    "SQL_VARIANT",
    "CURSOR",
    "CURSOR VARYING",
    "TABLE",
    "XML",
    "INTERVAL YEAR TO MONTH",
    "INTERVAL DAY TO SECOND",
    "SERIAL",
    "BIGSERIAL",
    "BYTEA",
    "INTERVAL",
    "INT2",
    "INT4",
    "INT8",
    "OID",
    "BOOLEAN",
    ""};

// Types whose length is written as (n) in the comparison text.
bool IsLengthType(TDBFieldType t) {
  // These eight types get "(n)" after their name in FieldTypeDef.
  switch (t) {
  case iftVarchar:
  case iftChar:
  case iftVarChar2:
  case iftBinary:
  case iftNChar:
  case iftNVarChar:
  case iftCstring:
  case iftVarBinary:
    return true;
  default:
    return false;
  }
}

// Varying-length types: without a length they are unlimited, so a length of 1 must be
// written out (for fixed-length types no length already means 1).
bool IsVaryingType(TDBFieldType t) {
  return t == iftVarchar || t == iftVarChar2 || t == iftNVarChar || t == iftVarBinary;
}

// Built-in type names of several words as the catalog formats them; written as they are.
bool IsBuiltinMultiWordType(const std::string &name) {
  // Matched exactly in the catalog's lower case. "Character Varying" would not match and would
  // then be quoted as a single identifier.
  static const char *const kNames[] = {
      "bit varying",           "character varying",        "double precision",
      "time with time zone",   "time without time zone",   "timestamp with time zone",
      "timestamp without time zone"};
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](const char *n) { return name == n; });
}

// Splits a type name as the catalog writes it (parts separated by dots, each plain or in
// double quotes with inner quotes doubled) into its unquoted parts. False when TEXT is not
// of that form.
bool SplitQualifiedName(const std::string &text, std::vector<std::string> &parts) {
  // Example: the text "My Schema".typ (with its quotes) gives the parts {My Schema, typ}, while
  // a..b fails because its middle part is empty.
  parts.clear();
  size_t i = 0;
  while (true) {
    std::string part;
    if (i < text.size() && text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '"') {
          // Inside quotes a doubled quote stands for one quote character and does not end the
          // part.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            part += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        part += text[i++];
      }
      // A quoted part that runs to the end of the text without a closing quote fails the split.
      if (!closed)
        return false;
    } else {
      // An unquoted part stops at a dot or at a quote. A quote met here is rejected by the dot
      // check below.
      while (i < text.size() && text[i] != '.' && text[i] != '"')
        part += text[i++];
      // An empty unquoted part fails the split: this covers a leading dot, two dots in a row, and
      // a trailing dot.
      if (part.empty())
        return false;
    }
    parts.push_back(part);
    if (i == text.size())
      return true;
    if (text[i] != '.')
      return false;
    ++i;
  }
}

// Splits a domain or type name into schema and name (schema empty when not given).
void SplitTypeName(const TFldData &fld, std::string &schema, std::string &name) {
  // An explicitly stored schema wins, and the name is then used as stored, without splitting.
  schema = fld.Extras().DomainSchema;
  name = fld.Extras().DomainName;
  if (!schema.empty())
    return;
  std::vector<std::string> parts;
  // The catalog's quoted form may come with its enclosing quotes already removed.
  if (!SplitQualifiedName(fld.Extras().DomainName, parts) &&
      !SplitQualifiedName("\"" + fld.Extras().DomainName + "\"", parts))
    return;
  // Two parts are schema and name and one part is a name only. Three or more parts leave the
  // stored DomainName unchanged.
  if (parts.size() == 2) {
    schema = parts[0];
    name = parts[1];
  } else if (parts.size() == 1) {
    name = parts[0];
  }
}

// True when the whole of TEXT is one parenthesised group.
bool IsWrappedInParens(const std::string &text) {
  // "(a > 0)" is one group. "(a) OR (b)" is not, because depth returns to 0 at the first ")"
  // before the end.
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    return false;
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside a string or quoted name, brackets are not counted, so '(' in a literal does not
    // change the depth. A doubled quote closes and reopens at once and stays balanced.
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
      if (depth == 0 && i + 1 < text.size())
        return false;
    }
  }
  // A text that never closes its opening bracket, like "((a)", ends with depth 1 and is rejected.
  return depth == 0;
}

// Kinds of type that convert into each other without a conversion expression. A string
// type takes any value, so it is never asked.
std::string TypeFamily(const TFldData &fld) {
  // Families are compared as texts. A type outside these groups is a family of its own under its
  // table name, so int to bytea counts as a family change.
  switch (fld.FieldType) {
  case iftInteger: case iftBigInt: case iftSmallInt: case iftInt2: case iftInt4: case iftInt8:
  case iftTinyInt: case iftMediumInt: case iftSerial: case iftBigSerial: case iftFloat:
  case iftFloat4: case iftFloat8: case iftReal: case iftDouble: case iftDoublePrecision:
  case iftNumeric: case iftDecimal: case iftNumber:
    return "number";
  case iftVarchar: case iftChar: case iftText: case iftVarChar2: case iftNChar:
  case iftNVarChar: case iftCstring: case iftLongVarchar:
    return "string";
  case iftDate: case iftTimeStamp: case iftTimeStampTZ:
    return "timestamp";
  case iftTime: case iftTimeTZ:
    return "time";
  case iftBit: case iftVarBit:
    return "bit";
  case iftDomain:
    // Domains are their own family by name: a column moving between two different domains is a
    // family change, while staying in the same domain is not.
    return "domain " + fld.DomainTypeName();
  default:
    return DBFieldTypeName(fld.FieldType);
  }
}

bool IsStringFamily(const TFldData &fld) {
  // An array of a string type is not in the string family, so it is checked like any other type.
  return fld.Extras().ArrayBounds.empty() && TypeFamily(fld) == "string";
}

// The length of a bit string type as its text gives it: bit alone is bit(1); varying
// without a length has none (0).
int BitLength(const TFldData &fld) {
  // Examples: "bit(8)" gives 8, a plain "bit" gives 1, and an unlimited varying bit string gives
  // 0.
  const std::string text = fld.FullTypeText();
  const size_t open = text.find('(');
  if (open == std::string::npos)
    return fld.FieldType == iftBit ? 1 : 0;
  // atoi reads the digits after the bracket and stops at the closing ")".
  return std::atoi(text.c_str() + open + 1);
}

// A fixed-length bit string takes only values of its own length, also by assignment; an
// explicit cast pads them with zeros. Only a change that no value can lose a bit by is
// converted; a shorter one fails on the rows it would cut.
bool WidensFixedBits(const TFldData &from, const TFldData &to) {
  // Only a fixed bit target with a bit or varying bit source is considered. bit(4) to bit(8) gives
  // true and so gets an explicit cast, while bit(8) to bit(4) gives false.
  if (to.FieldType != iftBit || (from.FieldType != iftBit && from.FieldType != iftVarBit))
    return false;
  const int fromLength = BitLength(from);
  // A source length of 0 (unlimited varying) never widens, since its values may be longer than any
  // target.
  return fromLength > 0 && fromLength <= BitLength(to);
}

// The type with its array brackets, as a cast names it.
std::string CastTypeText(const TFldData &fld) {
  // FullTypeText ends with the collate clause; cutting that many characters off the end leaves the
  // type and its array brackets, as a cast needs.
  const std::string text = fld.FullTypeText();
  return text.substr(0, text.size() - fld.CollateClause().size());
}

} // namespace

// True when the server has no assignment cast from FROM's type to TO's and so needs
// "USING column::type" to change the column's type.
bool NeedsConversion(const TFldData &from, const TFldData &to) {
  // A non-array string target accepts any value by assignment, so no USING is needed, even from
  // another family or from an array.
  if (IsStringFamily(to))
    return false;
  // A change in the number of array dimensions needs USING, e.g. integer to integer[].
  if (from.Extras().ArrayBounds.size() != to.Extras().ArrayBounds.size())
    return true;
  // Inside one family only the widening fixed-bit case needs USING. For example, varchar to
  // varchar(20) or int to bigint converts by assignment.
  return TypeFamily(from) != TypeFamily(to) || WidensFixedBits(from, to);
}

// The USING expression that turns COLUMN's values of FROM's type into TO's. No cast makes
// an array of a single value or the reverse: a value becomes a one-element array, an array
// gives its first element.
std::string ConversionExpression(const TFldData &from, const TFldData &to, const std::string &column) {
  // The target's cast text, e.g. "integer[]", used in every branch below.
  const std::string type = CastTypeText(to);
  if (from.Extras().ArrayBounds.empty() && !to.Extras().ArrayBounds.empty()) {
    // Text holds the array's literal, "{1,2}": the server's own cast reads it.
    if (IsStringFamily(from))
      return column + "::" + type;
    // A NULL stays NULL instead of becoming an array that holds NULL. For column c and target
    // integer[] this gives CASE WHEN c IS NULL THEN NULL ELSE ARRAY[c]::integer[] END.
    return "CASE WHEN " + column + " IS NULL THEN NULL ELSE ARRAY[" + column + "]::" + type + " END";
  }
  // Array to single value takes element 1, e.g. (c)[1]::integer. An empty array gives NULL there.
  if (!from.Extras().ArrayBounds.empty() && to.Extras().ArrayBounds.empty())
    return "(" + column + ")[1]::" + type;
  // Same dimensions: a plain cast, e.g. c::numeric(10,2).
  return column + "::" + type;
}

std::string CopyExpression(const TFldData &aFrom, const TFldData &aTo, const std::string &aColumn) {
  // The bare column name is returned when the server can convert by assignment.
  return NeedsConversion(aFrom, aTo) ? ConversionExpression(aFrom, aTo, aColumn) : aColumn;
}

const std::string &DBFieldTypeName(TDBFieldType aType) {
  static const std::string kEmpty;
  const int i = static_cast<int>(aType);
  // An out-of-range type gives a static empty string, so the returned reference stays valid.
  return i >= 0 && i < DBFieldTypeCount ? kFieldTypeNames[i] : kEmpty;
}

TDBFieldType DBFieldTypeByName(const std::string &aName) {
  // Both sides are upper-cased, so "varchar" finds VARCHAR; a name with no match gives iftUnknown.
  const std::string upper = UpperAscii(aName);
  // The last entry of the table is left out of the search.
  for (int i = 0; i < DBFieldTypeCount - 1; ++i)
    if (UpperAscii(kFieldTypeNames[i]) == upper)
      return static_cast<TDBFieldType>(i);
  return iftUnknown;
}

std::string CheckClause(const std::string &aCheckDef) {
  // "(a > 0)" becomes " CHECK(a > 0)" unchanged. "a > 0" and "(a) OR (b)" get an outer pair of
  // brackets added.
  return IsWrappedInParens(aCheckDef) ? " CHECK" + aCheckDef : " CHECK(" + aCheckDef + ")";
}

// ---------------------------------------------------------------------------------------
// TFldList

const std::string &TFldList::Strings(int i) const { return Objects(i)->ObjName(); }

TFldData *TFldList::Find(const std::string &aName) const {
  const int index = IndexOf(aName);
  return index < 0 ? nullptr : fItems[static_cast<size_t>(index)].get();
}

int TFldList::IndexOf(const std::string &aName) const {
  // Below kIndexedFrom items the index is empty and the lookup scans in order, so the first column
  // with the name wins.
  if (fIndex.empty()) {
    for (size_t i = 0; i < fItems.size(); ++i)
      if (fItems[i]->ObjName() == aName)
        return static_cast<int>(i);
    return -1;
  }
  auto it = fIndex.find(aName);
  return it == fIndex.end() ? -1 : static_cast<int>(it->second);
}

TFldData *TFldList::Add(const std::string &aName, std::unique_ptr<TFldData> aFld) {
  // A column without a name takes the name it is listed under.
  if (aFld->ObjName().empty())
    aFld->SetObjName(aName);
  fItems.push_back(std::move(aFld));
  // Once the index exists each addition extends it under aName. When the count first reaches
  // kIndexedFrom, the whole list is indexed in one pass under each column's ObjName.
  if (!fIndex.empty())
    fIndex.emplace(aName, fItems.size() - 1);
  else if (fItems.size() == kIndexedFrom)
    for (size_t i = 0; i < fItems.size(); ++i)
      fIndex.emplace(fItems[i]->ObjName(), i);
  return fItems.back().get();
}

void TFldList::Clear() {
  // Both are cleared together, so the index never points past the items.
  fIndex.clear();
  fItems.clear();
}

// ---------------------------------------------------------------------------------------
// TFldData

TFldData::TFldData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboField); }

TFldData::~TFldData() = default;

const TFldExtras &TFldData::NoExtras() {
  // A single shared empty extras object for columns that never allocated their own, so readers
  // need no null check.
  static const TFldExtras none;
  return none;
}

TFldExtras &TFldData::EditExtras() {
  // Allocated on the first write; reads before that see NoExtras.
  if (!fExtras)
    fExtras = std::make_unique<TFldExtras>();
  return *fExtras;
}

void TFldData::ClearDomain() {
  // Without extras there is no domain to clear, and nothing is allocated.
  if (fExtras) {
    fExtras->DomainName.clear();
    fExtras->DomainSchema.clear();
  }
}

std::string TFldData::DomainTypeName() const {
  std::string schema, name;
  SplitTypeName(*this, schema, name);
  // An unqualified built-in name such as "double precision" is returned unquoted. Anything else is
  // quoted part by part, with a dot between schema and name.
  if (schema.empty() && IsBuiltinMultiWordType(name))
    return name;
  std::string text = schema.empty() ? std::string() : QuoteIdent(schema) + ".";
  return text + QuoteIdent(name);
}

std::string TFldData::FieldTypeDef() const {
  // A computed column is written as its expression, not as a type.
  if (Computed())
    return "COMPUTED BY " + Body();
  // The catalog's TypeText wins, except for serial types, which are spelled from the name table.
  if (!TypeText.empty() && FieldType != iftSerial && FieldType != iftBigSerial)
    return TypeText;
  if (FieldType == iftDomain)
    return DomainTypeName();
  std::string text = LowerAscii(DBFieldTypeName(FieldType));
  // A time-zone type with precision 3 gives the lower-case table name, then "(3)", then " with
  // time zone".
  if (FieldType == iftTimeTZ || FieldType == iftTimeStampTZ) {
    if (Precision != 0)
      text += "(" + std::to_string(Precision) + ")";
    text += " with time zone";
  }
  if (IsLengthType(FieldType)) {
    // varchar with length 1 gives varchar(1) but char with length 1 gives char. Length -1 gives
    // (MAX), and length 0 adds nothing.
    if (CharLength > 1 || (CharLength == 1 && IsVaryingType(FieldType)))
      text += "(" + std::to_string(CharLength) + ")";
    else if (CharLength == -1)
      text += "(MAX)";
  }
  // numeric with precision 10 and scale 2 gives numeric(10,2). With scale 0 it gives numeric(10),
  // and with precision 0 no brackets at all.
  if ((FieldType == iftNumber || FieldType == iftNumeric || FieldType == iftDecimal) &&
      Precision != 0) {
    text += "(" + std::to_string(Precision);
    if (Scale != 0)
      text += "," + std::to_string(Scale);
    text += ")";
  }
  return text;
}

std::string TFldData::TypeNameDef() const {
  // This is the type name alone, for TypeDef. Unlike FieldTypeDef it writes no computed
  // expression, lengths only for varchar and char, and no time-zone precision.
  if (!TypeText.empty() && FieldType != iftSerial && FieldType != iftBigSerial)
    return TypeText;
  if (FieldType == iftDomain)
    return DomainTypeName();
  std::string text = LowerAscii(DBFieldTypeName(FieldType));
  if ((FieldType == iftVarchar || FieldType == iftChar) && CharLength > 0)
    text += "(" + std::to_string(CharLength) + ")";
  if (FieldType == iftNumeric || FieldType == iftDecimal) {
    if (Precision != 0 && Scale != 0)
      text += "(" + std::to_string(Precision) + "," + std::to_string(Scale) + ")";
    else if (Precision != 0)
      text += "(" + std::to_string(Precision) + ")";
  }
  if (FieldType == iftTimeTZ || FieldType == iftTimeStampTZ)
    text += " with time zone";
  return text;
}

std::string TFldData::TypeDef() const {
  std::string text = TypeNameDef();
  // Array brackets belong to the type name, before any COLLATE clause.
  const TFldExtras &extras = Extras();
  // An upper bound of 0 writes empty brackets, so bounds with uppers 0 and 3 give "[][3]".
  for (const TArrayBound &bound : extras.ArrayBounds)
    text += "[" + (bound.Upper != 0 ? std::to_string(bound.Upper) : std::string()) + "]";
  // A domain column takes its character set from the domain, so none is written here.
  if (FieldType != iftDomain && !extras.CharSet.empty())
    text += " character set " + extras.CharSet;
  // A column of a domain may have a collation of its own too.
  text += CollateClause();
  // Clause order is: brackets, character set, collation, not null, default, generation, then
  // check.
  if (!Nullable)
    text += " not null";
  const std::string defValue = DefValue();
  if (!defValue.empty())
    text += " default " + defValue;
  if (const std::string generation = GenerationClause(); !generation.empty())
    text += " " + generation;
  if (!extras.CheckDef.empty()) {
    // A check constraint is named only when a constraint name is kept.
    if (!extras.CtrName.empty())
      text += " CONSTRAINT " + QuoteIdent(extras.CtrName);
    text += CheckClause(extras.CheckDef);
  }
  return text;
}

std::string TFldData::Def() const {
  // A field without a name gives only its type text.
  if (ObjName().empty())
    return TypeDef();
  return QuoteIdent(ObjName()) + " " + TypeDef();
}

std::string TFldData::DefValue() const {
  const std::string &v = FDefValue;
  // A value in double quotes becomes a string literal with inner single quotes doubled: "it's"
  // becomes 'it''s'. Any other default, like now() or 0, is returned unchanged.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    std::string literal = "'";
    for (size_t i = 1; i + 1 < v.size(); ++i) {
      if (v[i] == '\'')
        literal += '\'';
      literal += v[i];
    }
    return literal + "'";
  }
  return v;
}

std::string TFldData::CollateClause() const {
  const TFldExtras &extras = Extras();
  if (extras.Collation.empty())
    return {};
  return " collate " + (extras.CollationSchema.empty() ? std::string() : QuoteIdent(extras.CollationSchema) + ".") +
         QuoteIdent(extras.Collation);
}

std::string TFldData::FullTypeText() const {
  std::string text = FieldTypeDef();
  // Serial types are written as their storage types, so a cast or comparison sees integer or
  // bigint.
  if (FieldType == iftSerial)
    text = "integer";
  else if (FieldType == iftBigSerial)
    text = "bigint";
  for (const TArrayBound &bound : Extras().ArrayBounds)
    text += "[" + (bound.Upper != 0 ? std::to_string(bound.Upper) : std::string()) + "]";
  return text + CollateClause();
}

TTblData *TFldData::OwnTable() const {
  // Null when there is no owner or the owner is not a table.
  return OwnObj != nullptr && OwnObj->Is(TDbObjClass::Tbl) ? static_cast<TTblData *>(OwnObj)
                                                             : nullptr;
}

std::string TFldData::OwnTableFullName() const {
  // Without an owner object only the quoted owner name is written, without a schema.
  return OwnObj != nullptr ? OwnObj->ObjFullName() : QuoteIdent(GetOwnName());
}

std::string TFldData::CreateDef() const {
  // An excluded column writes no statement.
  if (CompExclude)
    return {};
  std::string table;
  // The table is named by its RefObjName, schema-qualified when it has a schema, and by the owner
  // name alone when there is no owner object.
  if (OwnObj != nullptr) {
    if (!OwnObj->Schema().empty())
      table = QuoteIdent(OwnObj->Schema()) + ".";
    table += QuoteIdent(OwnObj->RefObjName());
  } else {
    table = QuoteIdent(GetOwnName());
  }
  return "ALTER TABLE " + table + " ADD " + Def();
}

std::string TFldData::DropDef() const {
  // Qualified: the search path of the script need not point at the table's schema.
  return "ALTER TABLE " + OwnTableFullName() + " DROP " + QuoteIdent(ObjName());
}

TDbObj *TFldData::DmnData() const {
  // Only domain columns inside a collection can find their domain.
  if (FieldType != iftDomain || Objs() == nullptr)
    return nullptr;
  return FindDomain(*Objs(), *this);
}

bool TFldData::IsCharType() const {
  switch (FieldType) {
  case iftVarchar:
  case iftChar:
  case iftNChar:
  case iftCstring:
    return true;
  case iftDomain:
    // A domain column counts as character-typed when its domain's base column is. A domain that is
    // not found counts as not character.
    if (auto *dmn = dynamic_cast<TDmnData *>(DmnData()))
      return dmn->Data().IsCharType();
    return false;
  default:
    return false;
  }
}

bool TFldData::ArrayBoundsDiff(const TFldData &aFld) const {
  const std::vector<TArrayBound> &mine = Extras().ArrayBounds;
  const std::vector<TArrayBound> &theirs = aFld.Extras().ArrayBounds;
  if (mine.size() != theirs.size())
    return true;
  for (size_t i = 0; i < mine.size(); ++i)
    if (mine[i].Lower != theirs[i].Lower || mine[i].Upper != theirs[i].Upper)
      return true;
  return false;
}

void TFldData::CreateUsedSequence() {
  const std::string &defaultSequence = Extras().DefaultSequence;
  // Nothing happens without a default sequence or without a collection.
  if (defaultSequence.empty() || Objs() == nullptr)
    return;
  // The sequence is looked up in the master collection when there is one, otherwise in the
  // column's own collection.
  TCustomObjs *master = Objs()->ObjsMaster();
  auto *sequence = dynamic_cast<TGnrData *>((master != nullptr ? *master : *Objs()).Gnr.Find(defaultSequence));
  // An excluded sequence is left alone; any other is created before its owning table.
  if (sequence != nullptr && !sequence->CompExclude)
    sequence->CreateBeforeOwner();
}

void TFldData::CreateUsedDomain() {
  // The sequence comes first, so a domain column with a sequence default gets both.
  CreateUsedSequence();
  if (FieldType != iftDomain || Objs() == nullptr)
    return;
  TCustomObjs *master = Objs()->ObjsMaster();
  TDbObj *dmn = FindDomain(master != nullptr ? *master : *Objs(), *this);
  // The domain that owns this field is skipped, which would otherwise start its own creation
  // again; an already created domain is skipped too.
  if (dmn != nullptr && dmn != OwnObj && !dmn->GetObjCreated())
    dmn->CreateDependDef();
}

void TFldData::DoBeforeCreate() {
  // The base hook runs before the used domain is created.
  TDbObj::DoBeforeCreate();
  CreateUsedDomain();
  // A computed column's external functions are created by the function kind's own hooks
  // once that kind is compared; PostgreSQL columns carry no computed expressions.
}

void TFldData::DropDependants() {
  // Names the column as table(column), e.g. "orders(total)", in the comments below.
  const std::string self = GetOwnName() + "(" + ObjName() + ")";
  TCustomSQLExec *exec = SQLExec();
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    TDbObj *user = link.Obj;
    // Links that are inactive, point to this column, or point to an object not yet created are
    // passed over.
    if (!link.Active || user == nullptr || user == this || !user->GetObjCreated())
      continue;
    if (user->Is(TDbObjClass::Prc)) {
      // A routine that reads the column is switched to its empty body with a CREATE OR REPLACE
      // rather than being dropped. One already emptied gets no second statement, and the link is
      // deactivated either way.
      if (user->Body() != user->EmptyBody()) {
        if (exec != nullptr)
          exec->AddComment(GenComment("Empty " + user->ObjName() + " for drop " + self));
        user->AssignEmptyBody(true);
      }
      link.Active = false;
    } else if (user->Is(TDbObjClass::Fld) && !user->Body().empty()) {
      if (exec != nullptr)
        exec->AddComment(GenComment("Drop " + user->GetOwnName() + "(" + user->ObjName() +
                                    ") for drop " + self));
      user->DropDependDef();
      link.Active = false;
    } else if (user->Is(TDbObjClass::Idx) || user->Is(TDbObjClass::Ctr)) {
      user->DropDependDef();
      link.Active = false;
    }
    // A publication that lists the column stays: its list is changed before the drop.
  }
  // Views over the column's table read the column: they go too and come back later.
  if (TDbObj *table = OwnObj) {
    // Every created view linked to the table is dropped, not only views that name this column.
    for (size_t i = 0; i < table->UseIn().size(); ++i) {
      TDependObj &link = table->UseIn()[i];
      if (link.Active && link.Obj != nullptr && link.Obj->Is(TDbObjClass::Viw) &&
          link.Obj->GetObjCreated())
        link.Obj->DropDependDef();
    }
  }
}

void TFldData::DoBeforeDrop() {
  // Dependants go before the base drop hook runs.
  DropDependants();
  TDbObj::DoBeforeDrop();
}

void TFldData::DoAfterDrop() {
  TDbObj::DoAfterDrop();
  // After the drop the table, and through SetUpdateFieldPosition its twin, is flagged to update
  // column positions.
  if (TTblData *table = OwnTable())
    table->SetUpdateFieldPosition(true);
}

// ---------------------------------------------------------------------------------------
// TTblData

TTblData::TTblData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboTable); }

TTblData::~TTblData() = default;

std::vector<TDbObj *> TTblData::GetFieldObjs() const {
  std::vector<TDbObj *> fields;
  // The pointers are borrowed; the list keeps ownership of the columns.
  fields.reserve(static_cast<size_t>(Flds.Count()));
  for (const auto &fld : Flds)
    fields.push_back(fld.get());
  return fields;
}

TFldData *TTblData::AddField(std::unique_ptr<TFldData> aFld) {
  // The owner is set before the column is listed, so its names resolve to this table.
  aFld->OwnObj = this;
  const std::string name = aFld->ObjName();
  return Flds.Add(name, std::move(aFld));
}

void TTblData::SetUpdateFieldPosition(bool aValue) {
  fUpdFldPos = aValue;
  // The twin is set to true even when aValue is false, so clearing the flag here leaves the twin's
  // flag set.
  if (auto *twin = dynamic_cast<TTblData *>(RefObj()))
    twin->fUpdFldPos = true;
}

bool TTblData::HasIdentity() const {
  return std::any_of(Flds.begin(), Flds.end(), [](const auto &f) { return f->Identity; });
}

bool TTblData::HasComputedColumns() const {
  return std::any_of(Flds.begin(), Flds.end(), [](const auto &f) { return f->Computed(); });
}

void TTblData::CreateMissingComputedFields() {
  for (const auto &fld : Flds) {
    // Only computed columns not yet created and without active use-of links are added. Each one
    // added sets the position flag, since ALTER TABLE ADD places it last.
    if (fld->Computed() && !fld->GetObjCreated() && !fld->UseOfActive()) {
      fld->CreateDependDef();
      SetUpdateFieldPosition(true);
    }
  }
}

void TTblData::CreateComputedFields() {
  // Unlike CreateMissingComputedFields, columns with active use-of links are created too, and the
  // position flag is not set.
  for (const auto &fld : Flds)
    if (fld->Computed() && !fld->GetObjCreated())
      fld->CreateDependDef();
}

// TTblData::SetViewsReCreateFlag lives with the views (kinds/vexComp_Viw.cpp).

void TTblData::CreateDependDef() {
  // Returns at once when a creation of this table is already running, which a dependency chain
  // leading back to the table would otherwise start again.
  if (CreateInProgress() || fCreatingTable)
    return;
  fCreatingTable = true;
  // Resets the guard on every way out of the function, early returns included.
  struct TReset {
    bool &flag;
    ~TReset() { flag = false; }
  } reset{fCreatingTable};

  // An existing table only gets the computed columns it lacks, unless computed columns are
  // skipped.
  if (GetObjCreated()) {
    if (!fSkipComputedDef)
      CreateMissingComputedFields();
    return;
  }
  // DoBeforeCreate may create the table through a dependency, so the flag is checked again to
  // avoid a second CREATE.
  DoBeforeCreate();
  if (GetObjCreated())
    return;
  AddStatement(CreateDef(), stStatement, ObjName(), dboTable, odbCreate, "");
  if (TCustomSQLExec *exec = SQLExec())
    exec->AddComment(kCRLF);
  // The table is marked created before DoAfterCreate, so its hooks see it as existing.
  SetObjCreated(true);
  DoAfterCreate();
}

void TTblData::DoBeforeCreate() {
  // Each column is marked created before the CREATE TABLE, since that one statement makes them
  // all. Skipped computed columns stay uncreated for CreateMissingComputedFields.
  for (const auto &fld : Flds) {
    if (fld->Computed() && fSkipComputedDef)
      continue;
    fld->SetObjCreated(true);
    if (fld->Computed())
      fld->DoBeforeCreate();
    else
      fld->CreateUsedDomain(); // the CREATE TABLE names the column types
  }
  // The base hook runs after the columns are prepared.
  TDbObj::DoBeforeCreate();
}

std::string TTblData::CreateDef() const {
  return CreateDefWith([](const TFldData &aFld) { return aFld.Def(); });
}

std::string TTblData::CreateDefWith(const std::function<std::string(const TFldData &)> &aColumnDef) const {
  if (CompExclude)
    return {};
  // For example: "CREATE UNLOGGED TABLE " followed by the qualified name.
  std::string text = std::string("CREATE ") + (GlobalTemporary ? "GLOBAL TEMPORARY " : "") +
                     (Unlogged ? "UNLOGGED " : "") + "TABLE " + ObjFullName();
  // A partition takes its columns from its parent.
  if (IsPartition())
    return text + " PARTITION OF " + PartitionOfName + " " + PartitionBound + FormClauses();
  text += "(";
  bool first = true;
  for (const auto &fld : Flds) {
    // Skips computed columns when they are skipped, and inherited columns that are not also local,
    // since the parent supplies those; a column both inherited and local is written.
    if ((fld->Computed() && fSkipComputedDef) || (fld->Inherited && !fld->Local))
      continue;
    // Columns are separated by a comma and a line break.
    if (!first)
      text += std::string(",") + kCRLF;
    text += aColumnDef(*fld);
    first = false;
  }
  // FormClauses follow the closing bracket, before AS, WITH OIDS and ON COMMIT.
  text += ")" + FormClauses();
  if (!AsSelect.empty())
    text += std::string(kCRLF) + "AS " + AsSelect;
  if (WithOids)
    text += " WITH OIDS";
  if (TblOnCommit == tocDelete)
    text += std::string(kCRLF) + " ON COMMIT DELETE ROWS";
  else if (TblOnCommit == tocPreserve)
    text += std::string(kCRLF) + " ON COMMIT PRESERVE ROWS";
  return text;
}

std::string TTblData::DropDef() const { return "DROP TABLE " + ObjFullName(); }

void TTblData::DropOwnTriggersAndIndexes() {
  // A trigger or index with no schema counts as in the table's schema.
  auto sameSchema = [&](const TDbObj &obj) {
    return obj.Schema().empty() || obj.Schema() == Schema();
  };
  std::vector<TDbObj *> triggers = Triggers;
  std::vector<TDbObj *> indexes = Indexes;
  // Until GatherTableParts has run, triggers and indexes are also found by scanning the collection
  // by table name; afterwards the gathered lists are used alone.
  if (!PartsGathered && Objs() != nullptr) {
    for (TDbObj *trg : Objs()->Trg)
      if (trg->GetOwnName() == ObjName() && sameSchema(*trg))
        triggers.push_back(trg);
    for (TDbObj *idx : Objs()->Idx)
      if (idx->GetTblName() == ObjName() && sameSchema(*idx))
        indexes.push_back(idx);
  }
  // Only created triggers are dropped; every index goes through DropDependDef, whatever its state.
  for (TDbObj *trg : triggers)
    if (trg->GetObjCreated())
      trg->DropDependDef();
  for (TDbObj *idx : indexes)
    idx->DropDependDef();
}

void TTblData::DropRecordedDependants() {
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    TDbObj *user = link.Obj;
    if (!link.Active || user == nullptr)
      continue;
    // A link to the table itself is only deactivated.
    if (user == this) {
      link.Active = false;
    } else if (user->Is(TDbObjClass::Ctr)) {
      user->DropDependDef();
      link.Active = false;
    } else if (user->Is(TDbObjClass::Fld) && !user->Body().empty()) {
      // A dependent computed column is dropped, but its link stays active.
      user->DropDependDef();
    } else if (user->Is(TDbObjClass::Tbl)) {
      // A dependent child table is released and its link deactivated.
      ReleaseChild(*static_cast<TTblData *>(user));
      link.Active = false;
    }
    // A publication that lists the table stays: the server takes the table out of it.
  }
}

void TTblData::DoBeforeDrop() {
  DropOwnTriggersAndIndexes();
  DropRecordedDependants();
  // Created computed columns run their own drop hooks, which drop what depends on them.
  for (const auto &fld : Flds)
    if (fld->Computed() && fld->GetObjCreated())
      fld->DoBeforeDrop();
  // The base drop hook runs after all dependants are gone.
  TDbObj::DoBeforeDrop();
}

// The target's side of a rebuild with the rows (compare/vexKorrin_TblRows.cpp).
void TTblData::ReleaseForRebuild(TTblData &aCarrier) {
  // The table whose rebuild carries this table's rows.
  RowsCarrier = &aCarrier;
  // A table carried by another table is listed with that carrier.
  if (&aCarrier != this)
    aCarrier.CarriedPartitions.push_back(this);
  // Its own partitions come back through ReleaseChild and are released alike.
  DoBeforeDrop();
  // Columns and then the table are marked not created, so a later create writes all of them.
  MarkFieldsNotCreated();
  SetObjCreated(false);
}

// ---------------------------------------------------------------------------------------
// TSchData

std::string TSchData::Def() const { return "CREATE SCHEMA " + QuoteIdent(ObjName()); }

std::string TSchData::DropDef() const { return "DROP SCHEMA " + QuoteIdent(ObjName()); }

// ---------------------------------------------------------------------------------------

void GatherTableParts(TCustomObjs &aObjs) {
  // Every table's lists are cleared and marked gathered, even for tables with no parts, so
  // DropOwnTriggersAndIndexes stops scanning the collection.
  for (TDbObj *obj : aObjs.Tbl) {
    auto *table = static_cast<TTblData *>(obj);
    table->Triggers.clear();
    table->Indexes.clear();
    table->PartsGathered = true;
  }
  auto tableOf = [&](const TDbObj &part, const std::string &tableName) -> TTblData * {
    // A table is found by the part's own schema plus the table name, so a part whose table lies in
    // another schema is not attached.
    TDbObj *found = aObjs.Tbl.Find(SchemaQualify(part.Schema(), tableName));
    return found != nullptr && found->Is(TDbObjClass::Tbl) ? static_cast<TTblData *>(found)
                                                           : nullptr;
  };
  for (TDbObj *trg : aObjs.Trg)
    if (TTblData *table = tableOf(*trg, trg->GetOwnName()))
      table->Triggers.push_back(trg);
  for (TDbObj *idx : aObjs.Idx)
    if (TTblData *table = tableOf(*idx, idx->GetTblName()))
      table->Indexes.push_back(idx);
}

std::vector<TTblData *> ChildTablesFirst(TCustomObjs &aObjs, bool aChildrenFirst) {
  std::vector<TTblData *> tables;
  for (TDbObj *obj : aObjs.Tbl)
    tables.push_back(static_cast<TTblData *>(obj));
  auto isChild = [](const TTblData *table) {
    return table != nullptr && (table->IsPartition() || !table->Parents.empty());
  };
  // A child on either side counts: its columns meet the parent's on the target.
  std::stable_partition(tables.begin(), tables.end(), [&](const TTblData *table) {
    // The twin on the other side is checked as well, so a table that is a child on either side
    // counts as a child.
    return (isChild(table) || isChild(dynamic_cast<const TTblData *>(table->RefObj()))) ==
           aChildrenFirst;
  });
  return tables;
}

TDbObj *FindDomain(TCustomObjs &aObjs, const TFldData &aFld) {
  if (aFld.FieldType != iftDomain)
    return nullptr;
  std::string schema, name;
  SplitTypeName(aFld, schema, name);
  // An explicit schema is looked up as "schema.name".
  if (!schema.empty())
    return aObjs.Dmn.Find(schema + "." + name);
  // A type the catalog writes without its schema lies on the search path.
  if (TDbObj *dmn = aObjs.Dmn.Find("public." + name))
    return dmn;
  // The bare name is the last lookup, used when no domain is found under public.
  return aObjs.Dmn.Find(name);
}

} // namespace vex
