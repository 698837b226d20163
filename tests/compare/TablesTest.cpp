/*
 * Checks the script the comparer writes for schemas and tables: CREATE TABLE text, the ALTER
 * COLUMN statements for each kind of column change, added and dropped columns and tables,
 * identifier quoting, and how a statement that fails is reported. Every TablesTest starts with a
 * public schema in both M() and T(), so only other schemas lead to CREATE or DROP SCHEMA.
 * Compare() returns the whole script as lines. Statements() returns only statement texts, without
 * trailing semicolons, comments or blank lines, so tests pick whichever view they need. Field type
 * names and per-column type text are checked directly, without running a comparison.
 */
#include "CompareFixture.h"

#include "schema/vexComponent.h"

#include <stdexcept>

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;

class TablesTest : public CompareFixture {
protected:
  // Both M() and T() get the public schema before each test, so tests never need to add it
  // themselves.
  void SetUp() override {
    AddSchema(M(), "public");
    AddSchema(T(), "public");
  }
};

TEST_F(TablesTest, NewTableRendersOneColumnPerLineWithSeparators) {
  // Judging by the expectations in this file, a Col initializer reads name, type, length, not-null
  // flag, default, domain name, precision and scale; here id is not null and name has length 50.
  AddTable(M(), "public", "t",
           {{"id", iftInteger, 0, true}, {"name", iftVarchar, 50}});
  // Each column goes on its own line ending in a comma, the last one closes the statement with
  // ");", and three empty lines follow the table.
  EXPECT_EQ(Compare(), (Lines{"/* Create Table... */", "CREATE TABLE public.t(id integer not null,",
                              "name varchar(50));", "", "", ""}));
}

TEST_F(TablesTest, IdenticalStructuresGiveAnEmptyScript) {
  // The same schema, domain and table go into both sides, so nothing differs and the script has no
  // lines at all, not even section comments.
  for (TCustomObjs *objs : {&M(), &T()}) {
    AddSchema(*objs, "sales");
    AddDomain(*objs, "public", "qty", iftInteger);
    AddTable(*objs, "sales", "order", {{"id", iftBigInt, 0, true}, {"n", iftVarchar, 1}});
  }
  EXPECT_EQ(Compare(), Lines{});
}

// One parameter row holds the test name, column c as added to M() (master) and to T() (target),
// and the statements expected, in order.
struct ColumnChange {
  const char *name;
  Col master;
  Col target;
  std::vector<std::string> statements;
};

class ColumnChangeTest : public TablesTest,
                         public ::testing::WithParamInterface<ColumnChange> {};

TEST_P(ColumnChangeTest, WritesOnlyTheNeededAlterStatements) {
  const ColumnChange &c = GetParam();
  // Both sides share an identical id column, so every expected statement comes from column c
  // alone.
  AddTable(M(), "public", "t", {{"id"}, c.master});
  AddTable(T(), "public", "t", {{"id"}, c.target});
  Compare();
  // Statements() is compared as a whole list, so order within a row matters: in TypeDefaultAndNull
  // the type change comes first, then the default, then the not-null change.
  EXPECT_EQ(Statements(), c.statements);
}

const std::string kAlter = "ALTER TABLE public.t ALTER COLUMN c";

// Each row's statements follow from its master column. A master without a default drops the
// target's default. Going from text to integer or from integer to boolean adds USING c::type,
// while a change to text or a widening to bigint does not. A default written in double quotes
// comes out as a single-quoted literal with its inner quote doubled, as in 'it''s'. The lambda
// names each case from its name field, so those names must stay unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnChangeTest,
    ::testing::Values(
        ColumnChange{"DefaultChanged", {"c", iftInteger, 0, false, "1"},
                     {"c", iftInteger, 0, false, "2"}, {kAlter + " SET DEFAULT 1"}},
        ColumnChange{"DefaultRemoved", {"c", iftInteger}, {"c", iftInteger, 0, false, "2"},
                     {kAlter + " DROP DEFAULT"}},
        ColumnChange{"NowNotNull", {"c", iftInteger, 0, true}, {"c", iftInteger},
                     {kAlter + " SET NOT NULL"}},
        ColumnChange{"NowNullable", {"c", iftInteger}, {"c", iftInteger, 0, true},
                     {kAlter + " DROP NOT NULL"}},
        ColumnChange{"VarcharLonger", {"c", iftVarchar, 2}, {"c", iftVarchar, 1},
                     {kAlter + " TYPE varchar(2)"}},
        // Without the length a varchar would become unlimited.
        ColumnChange{"VarcharShorter", {"c", iftVarchar, 1}, {"c", iftVarchar, 2},
                     {kAlter + " TYPE varchar(1)"}},
        ColumnChange{"IntegerWidened", {"c", iftBigInt}, {"c", iftInteger},
                     {kAlter + " TYPE bigint"}},
        ColumnChange{"NumericPrecision", {"c", iftNumeric, 0, false, "", "", 14, 4},
                     {"c", iftNumeric, 0, false, "", "", 10, 2}, {kAlter + " TYPE numeric(14,4)"}},
        ColumnChange{"AnythingToText", {"c", iftText}, {"c", iftInteger}, {kAlter + " TYPE text"}},
        ColumnChange{"TextToInteger", {"c", iftInteger}, {"c", iftText},
                     {kAlter + " TYPE integer USING c::integer"}},
        ColumnChange{"IntegerToBoolean", {"c", iftBoolean}, {"c", iftInteger},
                     {kAlter + " TYPE boolean USING c::boolean"}},
        ColumnChange{"TypeDefaultAndNull", {"c", iftBigInt, 0, true, "0"}, {"c", iftInteger},
                     {kAlter + " TYPE bigint", kAlter + " SET DEFAULT 0", kAlter + " SET NOT NULL"}},
        ColumnChange{"QuotedDefaultBecomesLiteral", {"c", iftText, 0, false, "\"it's\""},
                     {"c", iftText}, {kAlter + " SET DEFAULT 'it''s'"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The column only M() has is added first. The column only T() has is then dropped under its own
// section comment, and the table only T() has is dropped last under the Drop tables comment.
TEST_F(TablesTest, AddedAndDroppedColumnsThenSurplusTable) {
  AddTable(M(), "public", "t", {{"id"}, {"a", iftText}});
  AddTable(T(), "public", "t", {{"id"}, {"b", iftText}});
  AddTable(T(), "public", "obsolete", {{"x"}});
  EXPECT_EQ(Compare(), (Lines{"ALTER TABLE public.t ADD a text;", "", "/* Drop table-fields... */",
                              "ALTER TABLE public.t DROP b;", "", "", "/* Drop tables... */",
                              "DROP TABLE public.obsolete;", "", ""}));
}

TEST_F(TablesTest, IdentifiersAreQuotedAndColumnDropsQualified) {
  // Names with capitals, and names that are keywords (Order, select, where), are written in double
  // quotes.
  for (TCustomObjs *objs : {&M(), &T()})
    AddSchema(*objs, "KhoHang");
  AddTable(M(), "KhoHang", "Order", {{"Id"}, {"select", iftVarchar, 20}});
  // where has the default Col type and exists only in T(), so it is dropped; select is longer in
  // M(), so it is retyped.
  AddTable(T(), "KhoHang", "Order", {{"Id"}, {"select", iftVarchar, 10}, {"where"}});
  Compare();
  EXPECT_EQ(Statements(),
            (Lines{"ALTER TABLE \"KhoHang\".\"Order\" ALTER COLUMN \"select\" TYPE varchar(20)",
                   "ALTER TABLE \"KhoHang\".\"Order\" DROP \"where\""}));
}

TEST_F(TablesTest, PublicSchemaIsNeverCreatedOrDropped) {
  AddSchema(M(), "sales");
  AddSchema(M(), "Archive");
  AddSchema(T(), "legacy");
  // Creates come before drops, and Archive comes before sales although sales was added first, so
  // the order is not the order of adding. public, present on both sides from SetUp, produces no
  // statement.
  Compare();
  EXPECT_EQ(Statements(),
            (Lines{"CREATE SCHEMA \"Archive\"", "CREATE SCHEMA sales", "DROP SCHEMA legacy"}));
}

TEST_F(TablesTest, ColumnThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
  AddTable(M(), "public", "t", {{"id"}, {"a"}, {"b"}});
  AddTable(T(), "public", "t", {{"id"}});
  std::vector<std::string> boxes;
  // Collects each message box text instead of showing it. The handler is reset to nullptr once
  // Compare() returns, because the lambda holds a reference to this test's local vector.
  SetMessageBoxHandler([&](const std::string &text) { boxes.push_back(text); });
  // Throwing from the add-statement hook makes creating column a fail, while b still goes through.
  exec.SetOnStatementAdd([](TStatement *st, bool &) {
    if (st->ObjName == "a")
      throw std::runtime_error("refused");
  });
  Compare();
  SetMessageBoxHandler(nullptr);
  // The pass that adds computed columns tries the missing column once more.
  EXPECT_EQ(boxes, (Lines{"Create field: t/a: refused", "Create field: t/a: refused"}));
  EXPECT_EQ(Statements(), Lines{"ALTER TABLE public.t ADD b integer"});
}

TEST(FieldTypes, NamesAndLookup) {
  // iftUnknown gets a placeholder name and iftDomain an empty one; domain columns are written with
  // their domain name instead, as the TypeText rows show.
  EXPECT_EQ(DBFieldTypeName(iftUnknown), "? DataType");
  EXPECT_EQ(DBFieldTypeName(iftDoublePrecision), "DOUBLE PRECISION");
  EXPECT_EQ(DBFieldTypeName(iftBoolean), "BOOLEAN");
  EXPECT_EQ(DBFieldTypeName(iftDomain), "");
  // The lower-case names find types whose names are upper case, and a name that matches nothing
  // gives iftUnknown.
  EXPECT_EQ(DBFieldTypeByName("double precision"), iftDoublePrecision);
  EXPECT_EQ(DBFieldTypeByName("time"), iftTime); // the first of the two TIME names
  EXPECT_EQ(DBFieldTypeByName("linestring"), iftLineString);
  EXPECT_EQ(DBFieldTypeByName("nothing"), iftUnknown);
}

// fieldTypeDef is the type text used for comparison; def is the full column definition.
struct TypeText {
  Col col;
  std::string fieldTypeDef;
  std::string def;
};

class TypeTextTest : public CompareFixture, public ::testing::WithParamInterface<TypeText> {};

TEST_P(TypeTextTest, ComparisonTextAndDefinition) {
  // TypeTextTest derives from CompareFixture directly, so no SetUp adds schemas; the single column
  // is read back as the table's first field.
  TTblData *table = AddTable(M(), "public", "t", {GetParam().col});
  TFldData *fld = table->Flds.Objects(0);
  EXPECT_EQ(fld->FieldTypeDef(), GetParam().fieldTypeDef);
  EXPECT_EQ(fld->Def(), GetParam().def);
}

// A char of length 1 compares as plain char but is defined as char(1), and numeric with scale 0
// drops the scale. A lower-case dotted domain name or a built-in name like bit varying is kept as
// given. A mixed-case name is quoted, and the catalog's inner-quoted form gets its outer quotes
// back.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeTextTest,
    ::testing::Values(
        TypeText{{"c", iftChar, 1}, "char", "c char(1)"},
        TypeText{{"c", iftChar, 6, true}, "char(6)", "c char(6) not null"},
        TypeText{{"c", iftNumeric, 0, false, "0", "", 12, 2}, "numeric(12,2)",
                 "c numeric(12,2) default 0"},
        TypeText{{"c", iftNumeric, 0, false, "", "", 12, 0}, "numeric(12)", "c numeric(12)"},
        TypeText{{"c", iftTimeStampTZ}, "timestamp with time zone",
                 "c timestamp with time zone"},
        TypeText{{"Số", iftBigSerial}, "bigserial", "\"Số\" bigserial"},
        TypeText{{"c", iftDomain, 0, false, "", "ref.short_code"}, "ref.short_code",
                 "c ref.short_code"},
        // The catalog's quoted form, with the enclosing quotes already removed.
        TypeText{{"c", iftDomain, 0, false, "", "KhoHang\".\"Số_Lượng"},
                 "\"KhoHang\".\"Số_Lượng\"", "c \"KhoHang\".\"Số_Lượng\""},
        TypeText{{"c", iftDomain, 0, false, "", "MyDom"}, "\"MyDom\"", "c \"MyDom\""},
        TypeText{{"c", iftDomain, 0, false, "", "bit varying"}, "bit varying",
                 "c bit varying"}));

TEST_F(TablesTest, ArrayColumnsKeepTheirBrackets) {
  TTblData *table = AddTable(M(), "public", "t", {{"tags", iftText}});
  // One entry in ArrayBounds is enough for the definition to carry [] after the type.
  table->Flds.Objects(0)->EditExtras().ArrayBounds.push_back({1, 0});
  EXPECT_EQ(table->Flds.Objects(0)->Def(), "tags text[]");
}

} // namespace
} // namespace comparetest
