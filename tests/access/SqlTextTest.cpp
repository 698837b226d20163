/*
 * Parameterized tests check two SQL text helpers: BindNamedParams turns named ":name" parameters
 * into positional "$n" placeholders and returns the names in order, and SplitSqlScript cuts a
 * script into statements at semicolons. Each case table pairs an input with its expected result.
 * The cases show which text neither function touches: quoted strings and identifiers, E'' escapes,
 * dollar-quoted bodies, line comments and nested block comments.
 */
#include "access/pqSqlText.h"

#include <gtest/gtest.h>

using vex::BindNamedParams;
using vex::SplitSqlScript;

namespace {

// One binding case: the input SQL, the expected rewritten text and the expected parameter names,
// one per distinct name, in order of first use.
struct BindCase {
  const char *sql;
  const char *text;
  std::vector<std::string> names;
};

class BindNamedParamsTest : public ::testing::TestWithParam<BindCase> {};

TEST_P(BindNamedParamsTest, ReplacesOnlyParametersInCode) {
  const BindCase &c = GetParam();
  const vex::TBoundStatement bound = BindNamedParams(c.sql);
  EXPECT_EQ(bound.Text, c.text);
  EXPECT_EQ(bound.Names, c.names);
}

// In the second case ":A" gets "$1" again and adds no name, so names match without regard to case
// and the first spelling is kept; "::", ":=", "[1:2]" and "a$b" are not parameters.
INSTANTIATE_TEST_SUITE_P(
    Cases, BindNamedParamsTest,
    ::testing::Values(
        BindCase{"select * from t where oid = :OID", "select * from t where oid = $1", {"OID"}},
        BindCase{"where a=:a and b=:B and c=:A", "where a=$1 and b=$2 and c=$1", {"a", "B"}},
        BindCase{"select x::int, :p::text", "select x::int, $1::text", {"p"}},
        BindCase{"select ':no', \":no\", E'\\':no', $$ :no $$, $b$ :no $b$ from t",
                 "select ':no', \":no\", E'\\':no', $$ :no $$, $b$ :no $b$ from t",
                 {}},
        BindCase{"select 1 -- :no\n, /* :no /* :no */ :no */ :yes",
                 "select 1 -- :no\n, /* :no /* :no */ :no */ $1",
                 {"yes"}},
        BindCase{"f(a := 1), arr[1:2], 'it''s :no' || :v", "f(a := 1), arr[1:2], 'it''s :no' || $1",
                 {"v"}},
        BindCase{"select a$b, :c", "select a$b, $1", {"c"}}));

struct SplitCase {
  const char *script;
  std::vector<std::string> statements;
};

class SplitSqlScriptTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSqlScriptTest, SplitsAtCodeSemicolonsOnly) {
  EXPECT_EQ(SplitSqlScript(GetParam().script), GetParam().statements);
}

// Empty statements are dropped and whitespace and CRLF around statements are trimmed; a comment
// that comes after a semicolon starts the next statement, and a script of only comments and
// semicolons yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitSqlScriptTest,
    ::testing::Values(
        SplitCase{"create table a(x int);\r\n\r\ninsert into a values (1);\r\n",
                  {"create table a(x int)", "insert into a values (1)"}},
        SplitCase{"insert into a values ('x;y', E'it\\';s', \"q;\"\"id\");",
                  {"insert into a values ('x;y', E'it\\';s', \"q;\"\"id\")"}},
        SplitCase{"create function f() returns int as $$ begin; return 1; end $$ language plpgsql;\n"
                  "do $body$ begin perform 1; end $body$;",
                  {"create function f() returns int as $$ begin; return 1; end $$ language plpgsql",
                   "do $body$ begin perform 1; end $body$"}},
        SplitCase{"/* a; /* nested; */ still; */ select 1; -- tail; comment\nselect 2",
                  {"/* a; /* nested; */ still; */ select 1", "-- tail; comment\nselect 2"}},
        SplitCase{"create view v as select 1\r\n;\r\n", {"create view v as select 1"}},
        SplitCase{";; -- only a comment;\n/* and; another */ ;  ", {}},
        SplitCase{"", {}}));

} // namespace
