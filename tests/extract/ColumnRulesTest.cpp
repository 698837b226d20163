// The text rules that turn a catalog row into a column: type mapping, default spellings,
// the serial rule and line breaks. No server needed, except to check the type sizes
// against the server's own functions.

#include "extract/vexPGColumnRules.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

using namespace vex;

namespace {

struct TypeCase {
  const char *Text;
  TDBFieldType Expected;
  int ArrayDimensions;
};

// Each TypeCase in the instantiation below runs as one instance of this test.
class TypeMapping : public ::testing::TestWithParam<TypeCase> {};

// Both the field type and the array dimensions are checked, and the catalog text is printed on
// failure.
TEST_P(TypeMapping, MapsCatalogTextToFieldType) {
  const auto &c = GetParam();
  const TPGTypeText mapped = PGMapTypeText(c.Text);
  EXPECT_EQ(mapped.FieldType, c.Expected) << c.Text;
  EXPECT_EQ(mapped.ArrayDimensions, c.ArrayDimensions) << c.Text;
}

// Internal spellings map too, for example "bpchar" to iftChar, and each "[]" counts one dimension
// ("text[][]" gives 2). Matching is case-sensitive, so "Integer" falls to iftDomain, as do types
// without a field type of their own, such as interval and uuid.
INSTANTIATE_TEST_SUITE_P(
    CatalogSpellings, TypeMapping,
    ::testing::Values(TypeCase{"character varying", iftVarchar, 0}, TypeCase{"character", iftChar, 0},
                      TypeCase{"bpchar", iftChar, 0}, TypeCase{"integer", iftInteger, 0},
                      TypeCase{"bigint", iftBigInt, 0}, TypeCase{"smallint", iftSmallInt, 0},
                      TypeCase{"numeric", iftNumeric, 0}, TypeCase{"real", iftReal, 0},
                      TypeCase{"double precision", iftDoublePrecision, 0},
                      TypeCase{"timestamp without time zone", iftTimeStamp, 0},
                      TypeCase{"timestamp with time zone", iftTimeStampTZ, 0},
                      TypeCase{"time with time zone", iftTimeTZ, 0},
                      TypeCase{"time without time zone", iftTime, 0}, TypeCase{"date", iftDate, 0},
                      TypeCase{"boolean", iftBoolean, 0}, TypeCase{"bytea", iftByteA, 0},
                      TypeCase{"text", iftText, 0}, TypeCase{"oid", iftOID, 0},
                      TypeCase{"bit varying", iftVarBit, 0}, TypeCase{"integer[]", iftInteger, 1},
                      TypeCase{"text[][]", iftText, 2}, TypeCase{"Integer", iftDomain, 0},
                      TypeCase{"interval", iftDomain, 0}, TypeCase{"uuid", iftDomain, 0}));

TEST(TypeMappingNames, UnknownTypeKeepsItsNameWithoutEnclosingQuotes) {
  // An unknown name is kept as given; quotes are stripped only when they enclose the whole name,
  // array brackets included. The qualified "s1.\"Pos\"" stays verbatim, and a known type leaves
  // DomainName empty.
  EXPECT_EQ(PGMapTypeText("dm_name").DomainName, "dm_name");
  EXPECT_EQ(PGMapTypeText("\"MyType\"").DomainName, "MyType");
  EXPECT_EQ(PGMapTypeText("\"MyType\"[]").DomainName, "MyType");
  EXPECT_EQ(PGMapTypeText("s1.\"Pos\"").DomainName, "s1.\"Pos\"");
  EXPECT_TRUE(PGMapTypeText("integer").DomainName.empty());
}

TEST(ApplyTypeMapping, LengthsAndPrecisionsOnlyWhereTheTypeTakesThem) {
  TFldData varchar(nullptr);
  // The third argument lands in CharLength, the fourth in Precision and the fifth in Scale; the
  // last two are schema and name.
  PGApplyTypeMapping(varchar, "character varying", 30, 0, 0, "", "");
  EXPECT_EQ(varchar.FieldType, iftVarchar);
  EXPECT_EQ(varchar.CharLength, 30);

  TFldData numeric(nullptr);
  PGApplyTypeMapping(numeric, "numeric", 0, 12, 2, "", "");
  EXPECT_EQ(numeric.FieldType, iftNumeric);
  EXPECT_EQ(numeric.Precision, 12);
  EXPECT_EQ(numeric.Scale, 2);

  // The catalog reports 32 bits of precision for integer; a column of it has none.
  TFldData integer(nullptr);
  // "integer[]" also yields one array bound, with Lower 1 and Upper 0.
  PGApplyTypeMapping(integer, "integer[]", 0, 32, 0, "", "");
  EXPECT_EQ(integer.Precision, 0);
  ASSERT_EQ(integer.Extras().ArrayBounds.size(), 1u);
  EXPECT_EQ(integer.Extras().ArrayBounds[0].Lower, 1);
  EXPECT_EQ(integer.Extras().ArrayBounds[0].Upper, 0);
}

TEST(ApplyTypeMapping, UserTypeTakesSchemaAndNameFromTheCatalog) {
  TFldData fld(nullptr);
  // Schema and name come from the last two arguments rather than from the text, while the text's
  // "[]" still gives one array bound.
  PGApplyTypeMapping(fld, "s1.\"Pos\"[]", 0, 0, 0, "s1", "Pos");
  EXPECT_EQ(fld.FieldType, iftDomain);
  EXPECT_EQ(fld.Extras().DomainSchema, "s1");
  EXPECT_EQ(fld.Extras().DomainName, "Pos");
  EXPECT_EQ(fld.Extras().ArrayBounds.size(), 1u);
}

TEST(DefaultSpelling, KeptAsTheServerRendersIt) {
  // now() and CURRENT_TIMESTAMP are different expressions to the server: neither becomes
  // the other, or the target would end up with a default the master does not have.
  const std::pair<const char *, const char *> cases[] = {
      {"CURRENT_DATE", "CURRENT_DATE"},
      {"''::character varying", "''::character varying"},
      {"now()", "now()"},
      {"  now()  ", "now()"},
      {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
      {"'new'::character varying", "'new'::character varying"},
      {"0", "0"},
      {"", ""},
  };
  // Only surrounding whitespace is trimmed ("  now()  " gives "now()"), and the empty string stays
  // empty.
  for (const auto &[stored, expected] : cases)
    EXPECT_EQ(PGNormaliseDefault(stored), expected) << stored;
}

TEST(SerialRule, OnlyTheSequenceSerialMakesGivesSerial) {
  const std::string owned = "nextval('t_id_seq'::regclass)";
  struct Case {
    TDBFieldType type;
    std::string def;
    std::string serialDefault; // what the column's own serial sequence would give
    bool applies;
    TDBFieldType result;
  };
  // A default counts as serial only when it equals serialDefault exactly and the type is integer
  // or bigint. Smallint stays as it is in these cases, and an empty serialDefault means no owned
  // sequence.
  const Case cases[] = {
      {iftInteger, owned, owned, true, iftSerial},
      {iftBigInt, owned, owned, true, iftBigSerial},
      // nextval of a sequence the column does not own stays a default
      {iftInteger, "nextval('s'::regclass)", "", false, iftInteger},
      {iftInteger, "nextval('s'::regclass)", owned, false, iftInteger},
      {iftSmallInt, owned, owned, false, iftSmallInt},
      {iftInteger, "0", owned, false, iftInteger},
  };
  // The values are copied because PGApplySerialRule rewrites the type and default in place; when
  // it applies, the default is cleared to empty.
  for (const Case &c : cases) {
    TDBFieldType type = c.type;
    std::string def = c.def;
    EXPECT_EQ(PGApplySerialRule(type, def, c.serialDefault), c.applies) << c.def;
    EXPECT_EQ(type, c.result) << c.def;
    EXPECT_EQ(def, c.applies ? std::string() : c.def);
  }
}

TEST(TypeText, ArrayBracketsLeftOut) {
  // Only a trailing "[]" is dropped; length and precision modifiers in parentheses stay.
  EXPECT_EQ(PGTypeTextWithoutArray("character varying(12)[]"), "character varying(12)");
  EXPECT_EQ(PGTypeTextWithoutArray("timestamp(6) without time zone"), "timestamp(6) without time zone");
  EXPECT_EQ(PGTypeTextWithoutArray("public.\"Pos\"[]"), "public.\"Pos\"");
}

TEST(LineBreaks, EveryBreakBecomesCRLF) {
  // LF, CRLF and a lone CR each become one CRLF, so an existing CRLF is not doubled.
  EXPECT_EQ(PGLineBreaksToCRLF("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(PGLineBreaksToCRLF("plain"), "plain");
  EXPECT_EQ(PGLineBreaksToCRLF(""), "");
}

// The sizes computed here are the ones the server's information_schema functions give, for
// every sized type with and without a modifier, arrays and unsized types.
TEST(TypeSizes, MatchTheServersInformationSchema) {
  KELM_REQUIRE_SERVER();
  pqxx::connection c(testsupport::ConnInfoFor("postgres"));
  pqxx::nontransaction tx(c);
  // 14 types cross 5 modifiers give 70 rows, with -1 meaning no modifier; coalesce turns the
  // server's NULL into 0, so 0 is what PGTypeSizes must return there.
  const pqxx::result rows = tx.exec(
      "select t.oid::bigint, m, coalesce(information_schema._pg_char_max_length(t.oid, m), 0),"
      " coalesce(information_schema._pg_numeric_precision(t.oid, m), 0),"
      " coalesce(information_schema._pg_numeric_scale(t.oid, m), 0)"
      " from unnest(array['varchar', 'bpchar', 'bit', 'varbit', 'numeric', 'int2', 'int4', 'int8',"
      " 'float4', 'float8', 'text', '_varchar', '_numeric', 'timestamptz']::regtype[]) t(oid)"
      " cross join unnest(array[-1, 5, 24, 655366, 1310726]) m");
  // Guards against an empty result, which would pass the loop without checking anything.
  ASSERT_GT(rows.size(), 0u);
  for (const auto &row : rows) {
    const TPGTypeSizes sizes = PGTypeSizes(row[0].as<std::int64_t>(), row[1].as<std::int32_t>());
    // Labels every failure inside this iteration with the type oid and modifier.
    SCOPED_TRACE("type " + row[0].as<std::string>() + " modifier " + row[1].as<std::string>());
    EXPECT_EQ(sizes.CharLength, row[2].as<std::int32_t>());
    EXPECT_EQ(sizes.Precision, row[3].as<std::int32_t>());
    EXPECT_EQ(sizes.Scale, row[4].as<std::int32_t>());
  }
}

} // namespace
