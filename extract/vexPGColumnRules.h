#pragma once
// How a PostgreSQL catalog row becomes a column description: the type text (as the
// server's format_type writes it without a modifier) mapped to a field type, the column
// default brought to the spelling the comparer expects, and the rule that turns an integer
// column fed by nextval into a serial column.
//
// These rules are pure text work, kept apart from the catalog queries so that they can be
// checked without a server.

#include "kinds/vexComp_Tbl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vex {

// The field type and array dimensions read from a type text.
struct TPGTypeText {
  TDBFieldType FieldType = iftUnknown;
  // Type name for iftDomain: the text without its enclosing double quotes.
  std::string DomainName;
  // One entry per "[]" cut from the text.
  int ArrayDimensions = 0;
};

// Maps TYPETEXT (e.g. "character varying", "integer[]", "s1.pos") to a field type.
// Every "[]" from the first one on counts as an array dimension; the rest is looked up
// case-sensitively; an unknown name becomes iftDomain.
TPGTypeText PGMapTypeText(const std::string &typeText);

// Fills the type of AFLD from a catalog type text and the separately read length,
// precision and scale. TYPESCHEMA and TYPENAME name the type (or the element type of an
// array) when it lives outside pg_catalog; they then give the domain's schema and name.
void PGApplyTypeMapping(TFldData &aFld, const std::string &typeText, std::int32_t charLength,
                        std::int32_t precision, std::int32_t scale, const std::string &typeSchema,
                        const std::string &typeName);

// Length, precision and scale that the type modifier TYPMOD gives the type TYPEOID, as
// information_schema's _pg_char_max_length, _pg_numeric_precision and _pg_numeric_scale
// compute them (0 where they give none). Computed here: those are SQL functions that the
// server would call for every column of every table.
struct TPGTypeSizes {
  std::int32_t CharLength = 0;
  std::int32_t Precision = 0;
  std::int32_t Scale = 0;
};
TPGTypeSizes PGTypeSizes(std::int64_t typeOid, std::int32_t typmod);

// True for the types whose character length the catalog's length column carries.
bool PGTypeTakesCharLength(TDBFieldType fieldType);
// True for the types whose precision and scale the catalog's numeric columns carry.
bool PGTypeTakesPrecision(TDBFieldType fieldType);

// The column default as the server rendered it, without surrounding blanks.
std::string PGNormaliseDefault(const std::string &defaultText);

// Serial rule: an integer or bigint column whose default is SERIALDEFAULT, nextval of the
// sequence that serial makes for the column and the column owns, becomes serial or
// bigserial and loses its default. Returns true when it applied.
bool PGApplySerialRule(TDBFieldType &fieldType, std::string &defaultValue,
                       const std::string &serialDefault);

// TYPETEXT without its array brackets: format_type writes one "[]" for every array.
std::string PGTypeTextWithoutArray(const std::string &typeText);

// TEXT with every line break (CR LF, LF or a lone CR) written as CR LF.
std::string PGLineBreaksToCRLF(const std::string &text);

} // namespace vex
