#include "extract/vexPGColumnRules.h"

#include "script/vexParser.h"
#include "schema/vexTextHelpers.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace vex {

namespace {

struct TypeName {
  std::string_view Text;
  TDBFieldType FieldType;
};

// Compared exactly and in this order; the first match wins. Besides the short names, the
// spellings that format_type writes ("character varying", "bit varying", ...) are listed,
// because those are what the catalog delivers.
constexpr TypeName TypeNames[] = {
    {"bigint", iftBigInt},
    {"int8", iftBigInt},
    {"char", iftChar},
    {"bpchar", iftChar},
    {"character", iftChar},
    {"cstring", iftCstring},
    {"decimal", iftDecimal},
    {"double", iftDouble},
    {"float", iftFloat},
    {"float4", iftReal},
    {"real", iftReal},
    {"float8", iftDoublePrecision},
    {"double precision", iftDoublePrecision},
    {"int", iftInteger},
    {"int4", iftInteger},
    {"integer", iftInteger},
    {"int2", iftSmallInt},
    {"smallint", iftSmallInt},
    {"bit", iftBit},
    {"money", iftMoney},
    {"numeric", iftNumeric},
    {"time", iftTime},
    {"time without time zone", iftTime},
    {"timestamp", iftTimeStamp},
    {"timestamp without time zone", iftTimeStamp},
    {"varchar", iftVarchar},
    {"character varying", iftVarchar},
    {"varbit", iftVarBit},
    // format_type's name of varbit; as a domain name it would be quoted into a type that
    // does not exist.
    {"bit varying", iftVarBit},
    {"clob", iftClob},
    {"dbclob", iftDbClob},
    {"blob", iftBlob},
    {"vargraphic", iftVarGraphic},
    {"graphic", iftGraphic},
    {"date", iftDate},
    {"bytea", iftByteA},
    {"text", iftText},
    {"bool", iftBoolean},
    {"boolean", iftBoolean},
    {"timestamptz", iftTimeStampTZ},
    {"timestamp with time zone", iftTimeStampTZ},
    {"time with time zone", iftTimeTZ},
    {"oid", iftOID},
};

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

} // namespace

TPGTypeText PGMapTypeText(const std::string &typeText) {
  TPGTypeText result;
  std::string name = typeText;
  const auto arrayStart = name.find("[]");
  if (arrayStart != std::string::npos) {
    for (auto pos = name.find("[]", arrayStart); pos != std::string::npos;
         pos = name.find("[]", pos + 2))
      ++result.ArrayDimensions;
    name.erase(arrayStart);
  }

  for (const auto &entry : TypeNames) {
    if (entry.Text == name) {
      result.FieldType = entry.FieldType;
      return result;
    }
  }

  result.FieldType = iftDomain;
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  result.DomainName = std::move(name);
  return result;
}

void PGApplyTypeMapping(TFldData &aFld, const std::string &typeText, std::int32_t charLength,
                        std::int32_t precision, std::int32_t scale, const std::string &typeSchema,
                        const std::string &typeName) {
  const TPGTypeText mapped = PGMapTypeText(typeText);
  aFld.FieldType = mapped.FieldType;
  if (mapped.ArrayDimensions > 0 || !aFld.Extras().ArrayBounds.empty())
    aFld.EditExtras().ArrayBounds.assign(static_cast<size_t>(mapped.ArrayDimensions), TArrayBound{1, 0});
  if (mapped.FieldType == iftDomain) {
    // format_type qualifies a type only when it is not on the session's search path, and a
    // qualified text cannot be quoted as one name. The catalog's own schema and name say
    // the same without depending on the search path.
    if (!typeName.empty()) {
      aFld.EditExtras().DomainSchema = typeSchema;
      aFld.EditExtras().DomainName = typeName;
    } else {
      aFld.EditExtras().DomainName = mapped.DomainName;
    }
  }
  if (PGTypeTakesCharLength(mapped.FieldType))
    aFld.CharLength = charLength;
  if (PGTypeTakesPrecision(mapped.FieldType)) {
    aFld.Precision = precision;
    aFld.Scale = scale;
  }
}

TPGTypeSizes PGTypeSizes(std::int64_t typeOid, std::int32_t typmod) {
  // The fixed object ids of the built-in types.
  constexpr std::int64_t kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701,
                         kBpchar = 1042, kVarchar = 1043, kBit = 1560, kVarbit = 1562,
                         kNumeric = 1700;
  TPGTypeSizes sizes;
  switch (typeOid) {
  case kBpchar:
  case kVarchar:
    sizes.CharLength = typmod == -1 ? 0 : typmod - 4;
    break;
  case kBit:
  case kVarbit:
    sizes.CharLength = typmod == -1 ? 0 : typmod;
    break;
  case kInt2: sizes.Precision = 16; break;
  case kInt4: sizes.Precision = 32; break;
  case kInt8: sizes.Precision = 64; break;
  case kFloat4: sizes.Precision = 24; break;
  case kFloat8: sizes.Precision = 53; break;
  case kNumeric:
    if (typmod != -1) {
      sizes.Precision = ((typmod - 4) >> 16) & 0xffff;
      sizes.Scale = (typmod - 4) & 0xffff;
    }
    break;
  default:
    break;
  }
  return sizes;
}

bool PGTypeTakesCharLength(TDBFieldType fieldType) {
  switch (fieldType) {
  case iftVarchar:
  case iftChar:
  case iftGraphic:
  case iftVarGraphic:
  case iftBlob:
  case iftClob:
  case iftDbClob:
  case iftVarBit:
    return true;
  default:
    return false;
  }
}

bool PGTypeTakesPrecision(TDBFieldType fieldType) {
  return fieldType == iftNumeric || fieldType == iftDecimal;
}

std::string PGNormaliseDefault(const std::string &defaultText) {
  // The default exactly as the server renders it: now() and CURRENT_TIMESTAMP are
  // different expressions to the server, and either is kept as it was written.
  return TrimControls(defaultText);
}

bool PGApplySerialRule(TDBFieldType &fieldType, std::string &defaultValue,
                       const std::string &serialDefault) {
  if (fieldType != iftInteger && fieldType != iftBigInt)
    return false;
  // Only the sequence that serial itself makes is written as serial; nextval of any other
  // sequence is a default of its own, and serial would make a new sequence instead.
  if (serialDefault.empty() || defaultValue != serialDefault)
    return false;
  if (Upper(defaultValue).rfind("NEXTVAL", 0) != 0)
    return false;
  fieldType = fieldType == iftInteger ? iftSerial : iftBigSerial;
  defaultValue.clear();
  return true;
}

std::string PGTypeTextWithoutArray(const std::string &typeText) {
  const auto arrayStart = typeText.find("[]");
  return arrayStart == std::string::npos ? typeText : typeText.substr(0, arrayStart);
}

std::string PGLineBreaksToCRLF(const std::string &text) { return parsertext::CrLfBreaks(text); }

} // namespace vex
