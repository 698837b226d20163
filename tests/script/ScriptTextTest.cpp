// The change script as text: terminators, the view rule, comments, separators, disabled
// statements with line renumbering, and the search-path switches.

#include "script/vexPGSQLExec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vex;

namespace {

TStringList ScriptOf(TSQLExec &exec) {
  TStringList lines;
  // GetScript appends to lines; true asks it to renumber each statement's Line from where its text
  // lands.
  exec.GetScript(lines, true);
  return lines;
}

struct RenderCase {
  const char *name;
  std::string text;
  TStatType typ;
  TDbObject objType;
  TDbOperation operation;
  std::string term;
  TStringList expected;
};

class RenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, RendersOneStatement) {
  const RenderCase &c = GetParam();
  TPGSQLExec exec;
  // Every case uses the same object name, because the rendering shown depends on the text, type,
  // kind, operation and terminator.
  ASSERT_NE(exec.Add(c.text, c.typ, "obj", c.objType, c.operation, "", c.term), nullptr);
  EXPECT_EQ(ScriptOf(exec), c.expected);
}

// Notes on these cases. Blanks and line breaks around the text are trimmed and the rest is split
// at CR LF. The ';' is added unless an own terminator such as ";;" is given, and "@@" is written
// as ';'. A created view gets its ';' on a line of its own, so a trailing -- comment cannot hide
// it. Commit and select add no blank line, and select gets no terminator.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RenderTest,
    testing::Values(
        RenderCase{"OneLineStatement", "DROP TABLE a", stStatement, dboTable, odbDrop, "",
                   {"DROP TABLE a;", ""}},
        RenderCase{"TrimmedBeforeTerminator", "  \r\nALTER TABLE a\r\n  ADD b int \t\r\n", stStatement,
                   dboField, odbCreate, "", {"ALTER TABLE a", "  ADD b int;", ""}},
        RenderCase{"OwnTerminatorKept", "CREATE TABLE a ()", stStatement, dboTable, odbCreate, ";;\r\n",
                   {"CREATE TABLE a ();;", ""}},
        RenderCase{"TwoLineView", "CREATE VIEW v\r\n AS SELECT 1 -- note", stStatement, dboView, odbCreate,
                   "", {"CREATE VIEW v", " AS SELECT 1 -- note", ";", ""}},
        RenderCase{"ViewDescriptionNotSplit", "COMMENT ON VIEW v IS 'x'", stDescription, dboView,
                   odbDescription, "", {"COMMENT ON VIEW v IS 'x';", ""}},
        RenderCase{"RoutineUsesSystemTerminator", "CREATE FUNCTION f() ...", stProcedure, dboProcedure,
                   odbCreate, "@@", {"CREATE FUNCTION f() ...;", ""}},
        RenderCase{"PackageCreateReadsLikeRoutine", "CREATE PACKAGE p", stStatement, dboPackage, odbCreate,
                   "@@", {"CREATE PACKAGE p;", ""}},
        // Only CR LF is the script's own line break: the LF, CR LF and CR of a body stay
        // as they are, so the lines joined by CR LF give the body byte for byte.
        RenderCase{"BodyLineEndsKept",
                   "CREATE FUNCTION f()\r\nAS $$\n  BEGIN\r\n  RETURN 'a\rb';\n  END;\n $$\r\nLANGUAGE plpgsql",
                   stProcedure, dboProcedure, odbCreate, "",
                   {"CREATE FUNCTION f()", "AS $$\n  BEGIN", "  RETURN 'a\rb';\n  END;\n $$", "LANGUAGE plpgsql;",
                    ""}},
        RenderCase{"CommitHasNoBlankLine", "COMMIT WORK;", st_Commit, dboUnknown, odbCommit, "",
                   {"COMMIT WORK;"}},
        RenderCase{"SelectBare", "SELECT 1", stSelect, dboUnknown, odbUnknown, "", {"SELECT 1"}},
        RenderCase{"InsertUsesSystemTerminator", "INSERT INTO t VALUES (1)", stInsert, dboTable, odbInsert,
                   "@@", {"INSERT INTO t VALUES (1);", ""}}),
    [](const testing::TestParamInfo<RenderCase> &info) { return std::string(info.param.name); });

TEST(ScriptText, CommentsCarryNoTerminatorAndCrLfIsASeparator) {
  TPGSQLExec exec;
  TStatement *comment = exec.AddComment("/* Drop package... */");
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Term, "");
  // ObjName keeps only the markers, with the text between them removed, and a comment has no
  // terminator.
  EXPECT_EQ(comment->ObjName, "/*  */");
  EXPECT_EQ(comment->Operation, odbComment);
  // A comment of just CR LF becomes a blank separator line.
  exec.AddComment("\r\n");
  exec.Add("DROP TABLE a", stStatement, "a", dboTable, odbDrop, "");
  EXPECT_EQ(ScriptOf(exec), (TStringList{"/* Drop package... */", "", "DROP TABLE a;", ""}));
}

// A comment holds what the comparer gives it as text: a name that would end the comment
// or open one is broken apart, a comment without markers gets them, and every comment
// stays one block comment.
TEST(ScriptText, CommentsCannotEndOrOpenAComment) {
  TPGSQLExec exec;
  exec.AddComment("/* Drop: z */ DELETE FROM victim; /* */");
  exec.AddComment("Create view: v /* for view: w");
  exec.AddComment("/* a/*/b */");
  EXPECT_EQ(ScriptOf(exec), (TStringList{"/* Drop: z * / DELETE FROM victim; / * */",
                                         "/* Create view: v / * for view: w */", "/* a/ * /b */"}));
}

TEST(ScriptText, AddCommitAndReconnect) {
  TPGSQLExec exec;
  // AddReConnect adds no statement for this executor.
  exec.AddReConnect();
  EXPECT_EQ(exec.StatementsCount(), 0);
  exec.Add_Commit();
  ASSERT_EQ(exec.StatementsCount(), 1);
  EXPECT_EQ(exec.GetStatement(0)->Typ, st_Commit);
  EXPECT_EQ(exec.GetStatement(0)->ObjName, "COMMIT WORK");
  EXPECT_EQ(ScriptOf(exec), (TStringList{"COMMIT WORK;"}));
}

TEST(ScriptText, DisabledStatementLeftOutButRenumbered) {
  TPGSQLExec exec;
  TStatement *a = exec.Add("CREATE TABLE a ()", stStatement, "a", dboTable, odbCreate, "");
  TStatement *b = exec.Add("CREATE VIEW b\r\nAS SELECT 1", stStatement, "b", dboView, odbCreate, "");
  TStatement *c = exec.AddComment("/* c */");
  TStatement *d = exec.Add("DROP TABLE d", stStatement, "d", dboTable, odbDrop, "");
  b->Disabled = true;

  TStringList lines{"-- already there", "-- and here"};
  exec.GetScript(lines, true);
  EXPECT_EQ(lines, (TStringList{"-- already there", "-- and here", "CREATE TABLE a ();", "", "/* c */",
                                "DROP TABLE d;", ""}));
  // Lines are 0-based indexes into the list: a starts at 2 after the two existing lines, and its
  // blank line is 3.
  EXPECT_EQ(a->Line, 2);
  EXPECT_EQ(b->Line, 4); // where it would have started
  EXPECT_EQ(c->Line, 4);
  EXPECT_EQ(d->Line, 5);
  // exec.Line records the index where this script's output begins.
  EXPECT_EQ(exec.Line, 2);
}

TEST(ScriptText, WithoutRenumberingLinesStayAsTheyWere) {
  TPGSQLExec exec;
  TStatement *a = exec.Add("DROP TABLE a", stStatement, "a", dboTable, odbDrop, "");
  a->Line = 77;
  TStringList lines{"x"};
  exec.GetScript(lines, false);
  EXPECT_EQ(a->Line, 77);
  // The one existing line plus the statement and its blank line make three.
  EXPECT_EQ(lines.size(), 3u);
}

TEST(SearchPath, SwitchesOnlyWhenTheSchemaChanges) {
  TPGSQLExec exec;
  exec.SetCurrentSchema("public");
  exec.SetCurrentSchema("public");
  // Repeating the current schema and passing an empty one add nothing. The first call does add a
  // switch, even though SearchPath starts as public.
  exec.SetCurrentSchema("");
  exec.SetCurrentSchema("sales");
  exec.SetCurrentSchema("public");
  EXPECT_EQ(exec.CurrentSchema(), "public");
  EXPECT_EQ(ScriptOf(exec), (TStringList{"SET SEARCH_PATH=public;", "", "SET SEARCH_PATH=sales;", "",
                                         "SET SEARCH_PATH=public;", ""}));
  const TStatement *st = exec.GetStatement(0);
  EXPECT_EQ(st->Typ, stStatement);
  EXPECT_EQ(st->ObjName, "");
  EXPECT_EQ(st->ObjType, dboUnknown);
  EXPECT_EQ(st->Operation, odbUnknown);
  // Search-path switches alone make this an update script.
  EXPECT_TRUE(exec.IsUpdateScript());
}

TEST(SearchPath, SchemaIsQuotedAsAnIdentifier) {
  struct Case {
    std::string schema;
    std::string statement;
  };
  // Mixed case, a space or a reserved word gets the name quoted. An embedded '"' is doubled, so
  // the whole value stays one quoted identifier.
  const std::vector<Case> cases{
      {"Sales", "SET SEARCH_PATH=\"Sales\";"},
      {"my schema", "SET SEARCH_PATH=\"my schema\";"},
      {"user", "SET SEARCH_PATH=\"user\";"},
      {"x\"; DROP TABLE t; --", "SET SEARCH_PATH=\"x\"\"; DROP TABLE t; --\";"},
  };
  for (const Case &c : cases) {
    TPGSQLExec exec;
    exec.SetCurrentSchema(c.schema);
    EXPECT_EQ(ScriptOf(exec), (TStringList{c.statement, ""})) << c.schema;
    EXPECT_EQ(exec.CurrentSchema(), c.schema);
  }
}

TEST(SearchPath, ClearKeepsTheCurrentSchema) {
  TPGSQLExec exec;
  exec.SetCurrentSchema("sales");
  exec.Clear();
  // Clear empties the statements but keeps the current schema, so setting the same schema again
  // adds nothing.
  exec.SetCurrentSchema("sales");
  EXPECT_EQ(exec.StatementsCount(), 0);
}

TEST(ScriptText, ClearResetsOptionsAndStatements) {
  TPGSQLExec exec;
  exec.ConnectionOptions().DatabaseName = "varnok";
  exec.PGSQLServerOptions().SQLServerVersion = st_PostgreSQL_9x;
  exec.Add("DROP TABLE a", stStatement, "a", dboTable, odbDrop, "");
  exec.Clear();
  EXPECT_EQ(exec.StatementsCount(), 0);
  EXPECT_EQ(exec.Line, 0);
  EXPECT_EQ(exec.ConnectionOptions().DatabaseName, "");
  // Clear also returns connection and server options to their defaults, taking the version back to
  // 8x.
  EXPECT_EQ(exec.PGSQLServerOptions().SQLServerVersion, st_PostgreSQL_8x);
}

TEST(ScriptText, NewPostgreSQLExecutor) {
  TPGSQLExec exec;
  EXPECT_EQ(exec.DatabaseType(), dbPostgreSQL);
  EXPECT_EQ(exec.SearchPath, "public");
  EXPECT_FALSE(exec.BreakOnError());
  EXPECT_EQ(exec.Encode(), encDefault);
  EXPECT_EQ(exec.VEXConnection(), nullptr);
}

TEST(LoadScript, ReportsThatNoParserIsAvailable) {
  TPGSQLExec exec;
  exec.Add("DROP TABLE a", stStatement, "a", dboTable, odbDrop, "");
  std::vector<std::string> errors;
  exec.SetOnErrorMessage([&](TObject *, const std::string &text) { errors.push_back(text); });
  // LoadScript clears the statements it had and, with no parser available, reports one error,
  // which is counted by both Errors and the message manager.
  exec.LoadScript({"CREATE TABLE a (b int);"});
  EXPECT_EQ(exec.StatementsCount(), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(exec.Errors(), 1);
  EXPECT_TRUE(exec.MsgManager()->IsErr());
}

} // namespace
