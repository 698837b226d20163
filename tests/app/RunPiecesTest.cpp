// The pieces of an update run that need no database: filters, command files, the reference
// dump's database lines.

#include "app/CarriedScripts.h"
#include "app/CommandFiles.h"
#include "app/SchemaFilters.h"
#include "script/vexPGSQLExec.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace kelm;

// The table pins down which objects count as support objects. Schemas pg_temp_N and
// pg_toast_temp_N count only with digits after the last underscore. Domains frame, var and
// breakpoint count bare, qualified or quoted, but not frames, dataframe or Frame, so the match is
// whole and case-sensitive. The same names as tables or fields do not count, so kind matters.
// Functions count by a pldbg_ or plpgsql_check_ prefix at the name's start only. Anything in a
// pg_temp_N schema counts, by either argument.
TEST(SchemaFilters, SupportObjectsByWholeNameAndKind) {
  // One row: the kind, schema and name exactly as passed to IsSupportObject, and the expected
  // verdict.
  struct Case {
    vex::TDbObject kind;
    const char *schema, *name;
    bool support;
  } cases[] = {
      {vex::dboSchema, "", "pg_temp_3", true},
      {vex::dboSchema, "", "pg_toast_temp_12", true},
      {vex::dboSchema, "", "pg_temp_x", false},
      {vex::dboSchema, "", "pg_temporary", false},
      {vex::dboSchema, "", "frame", false},
      {vex::dboDomain, "public", "frame", true},
      {vex::dboDomain, "public", "\"public\".\"var\"", true},
      {vex::dboDomain, "public", "public.breakpoint", true},
      {vex::dboDomain, "public", "frames", false},
      {vex::dboDomain, "public", "dataframe", false},
      {vex::dboDomain, "public", "Frame", false},
      {vex::dboTable, "public", "frame", false},
      {vex::dboTable, "public", "var", false},
      {vex::dboTable, "public", "variables", false},
      {vex::dboTable, "public", "keyframe_stats", false},
      {vex::dboField, "public", "frame_no", false},
      {vex::dboFunction, "public", "pldbg_attach_to_port(integer)", true},
      {vex::dboFunction, "public", "\"public\".plpgsql_check_function(oid)", true},
      {vex::dboProcedure, "public", "my_pldbg_step()", false},
      {vex::dboView, "public", "pldbg_view", false},
      {vex::dboTable, "pg_temp_3", "t", true},
      {vex::dboTable, "public", "pg_temp_3.t", true},
      {vex::dboTable, "public", "\"a.b\".\"frame\"", false},
  };
  // The failure message prints all three inputs, so a failing row can be found in the table.
  for (const Case &c : cases)
    EXPECT_EQ(IsSupportObject(c.kind, c.schema, c.name), c.support) << c.kind << " " << c.schema << " " << c.name;
}

// Support statements are left out whole: a kept table whose column is named frame_no keeps that
// line, and a table named variables stays, though var alone is a support name.
TEST(SchemaFilters, StatementsAreLeftOutWholeNeverCut) {
  vex::TPGSQLExec script;
  script.Add("CREATE TABLE public.t (\r\n  id integer,\r\n  frame_no integer\r\n)", vex::stStatement, "public.t",
             vex::dboTable, vex::odbCreate, "");
  script.Add("CREATE TYPE public.frame AS (\r\n  level integer\r\n)", vex::stStatement, "public.frame",
             vex::dboDomain, vex::odbCreate, "");
  script.Add("DROP FUNCTION public.pldbg_abort_target(integer)", vex::stStatement, "public.pldbg_abort_target(integer)",
             vex::dboFunction, vex::odbDrop, "");
  script.Add("CREATE TABLE public.variables (\r\n  var text\r\n)", vex::stStatement, "public.variables",
             vex::dboTable, vex::odbCreate, "");

  // The count returned is the statements left out: the type public.frame (added as dboDomain) and
  // the pldbg_ function drop, so 2.
  EXPECT_EQ(DisableSupportStatements(script), 2);
  vex::TStringList lines;
  // The expectation below relies on each statement's CRLF breaks coming back as separate lines,
  // which are joined here with "\n".
  script.GetScript(lines, true);
  std::string text;
  for (const std::string &line : lines)
    text += line + "\n";
  EXPECT_NE(text.find("  frame_no integer"), std::string::npos) << text;
  EXPECT_NE(text.find("CREATE TABLE public.variables (\n  var text\n)"), std::string::npos) << text;
  // Nothing of a left-out statement remains in the script, not even its name.
  EXPECT_EQ(text.find("public.frame"), std::string::npos) << text;
  EXPECT_EQ(text.find("pldbg_"), std::string::npos) << text;
}

TEST(CommandFiles, QuotingKeepsFoldersAndValuesIntact) {
  EXPECT_EQ(ShellQuote("/opt/my app/x"), "'/opt/my app/x'");
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
  EXPECT_EQ(ConnInfoValue("a b'c\\"), "'a b\\'c\\\\'");

  TKelmSettings s;
  s.PsqlPath = "/opt/my app/X64/bin/psql";
  s.Port = "5433";
  s.Password = "secret-pw";
  // The connection string is passed as one shell-quoted argument built from quoted values, so
  // dbname='varnok' appears as 'dbname='\''varnok'\'''. User and host here are the settings'
  // defaults.
  const std::string line = PsqlCommandLine(s, "/opt/my app/chuantbl.sql", "varnok");
  EXPECT_EQ(line, "'/opt/my app/X64/bin/psql' -X -v ON_ERROR_STOP=1 -f '/opt/my app/chuantbl.sql' "
                  "'dbname='\\''varnok'\\'' user='\\''postgres'\\'' host='\\''127.0.0.1'\\'' port='\\''5433'\\'''");
  // The password never appears on the command line.
  EXPECT_EQ(line.find("secret-pw"), std::string::npos);

  // Several files in one transaction, in their order; every call names its database.
  EXPECT_EQ(PsqlCommandLine(s, std::vector<std::string>{"/w/qdropfunc.sql", "/w/func.sql"}, "varnok", true),
            "'/opt/my app/X64/bin/psql' -X -v ON_ERROR_STOP=1 -1 -f '/w/qdropfunc.sql' -f '/w/func.sql' "
            "'dbname='\\''varnok'\\'' user='\\''postgres'\\'' host='\\''127.0.0.1'\\'' port='\\''5433'\\'''");
  // An empty database name is refused by throwing, not by leaving dbname out.
  EXPECT_THROW(PsqlCommandLine(s, "/w/chuan.sql", ""), std::invalid_argument);
}

// The command file runs under a folder with a blank and a quote, and the shell passes the
// arguments to the program exactly.
TEST(CommandFiles, RunUnderFolderWithBlank) {
  namespace fs = std::filesystem;
  // The folder name holds a blank and single quotes, the characters the quoting must survive.
  const fs::path dir = fs::temp_directory_path() / "kelm cmd 'test'";
  fs::create_directories(dir);
  const std::string file = (dir / "csche.cmd").string();
  WriteCommandFile(file, "printf '%s|' " + ShellQuote((dir / "a b.sql").string()) + " > " +
                             ShellQuote((dir / "out.txt").string()));
  // CommandFileInvocation must itself quote the file's path; a non-zero status means the shell
  // could not run it.
  ASSERT_EQ(std::system(CommandFileInvocation(file).c_str()), 0);
  // printf '%s|' prints each argument followed by "|", so one path and one "|" proves the blank
  // did not split the argument.
  EXPECT_EQ(testsupport::ReadFile((dir / "out.txt").string()), (dir / "a b.sql").string() + "|");
  // The written file's first byte is a line break.
  EXPECT_EQ(testsupport::ReadFile(file).substr(0, 1), "\n");
  fs::remove_all(dir);
}

// Only the DROP DATABASE, CREATE DATABASE and \connect lines change; the CRLF endings and the
// table chuan_x, whose name holds the old name, stay as they were.
TEST(CarriedScripts, ReferenceDumpRetargeted) {
  const std::string dump = "SET x = 1;\r\nDROP DATABASE IF EXISTS chuan;\r\n"
                           "CREATE DATABASE chuan WITH TEMPLATE = template0 ENCODING = 'UTF8';\r\n"
                           "\\connect chuan\r\nCREATE TABLE chuan_x (a int);\r\n";
  // Ref "db" becomes "Ref ""db""" as an identifier. In \connect it becomes a dbname='...'
  // connection string inside psql's double quotes, where the inner quotes are doubled again.
  EXPECT_EQ(RetargetReferenceDump(dump, "Ref \"db\""),
            "SET x = 1;\r\nDROP DATABASE IF EXISTS \"Ref \"\"db\"\"\";\r\n"
            "CREATE DATABASE \"Ref \"\"db\"\"\" WITH TEMPLATE = template0 ENCODING = 'UTF8';\r\n"
            "\\connect -reuse-previous=on \"dbname='Ref \"\"db\"\"'\"\r\nCREATE TABLE chuan_x (a int);\r\n");
  // The plain name is quoted too: a name is never spliced into a script as it is.
  EXPECT_EQ(RetargetReferenceDump(dump, "chuan"),
            "SET x = 1;\r\nDROP DATABASE IF EXISTS \"chuan\";\r\n"
            "CREATE DATABASE \"chuan\" WITH TEMPLATE = template0 ENCODING = 'UTF8';\r\n"
            "\\connect -reuse-previous=on \"dbname='chuan'\"\r\nCREATE TABLE chuan_x (a int);\r\n");
}

// PsqlIdent only doubles double quotes and wraps the name in them. Colons, backticks and
// backslashes stay as they are inside the quotes.
TEST(CarriedScripts, NamesAreQuotedAsPsqlIdentifiers) {
  EXPECT_EQ(PsqlIdent("chuan"), "\"chuan\"");
  EXPECT_EQ(PsqlIdent("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(PsqlIdent(":x `y` \\z"), "\":x `y` \\z\"");
  // Only a connection string: a name with "=" or a quote stays the database's name.
  EXPECT_EQ(PsqlConnectLine("x host=evil"), "\\connect -reuse-previous=on \"dbname='x host=evil'\"");
  EXPECT_EQ(PsqlConnectLine("it's \"q\" \\"),
            "\\connect -reuse-previous=on \"dbname='it\\'s \"\"q\"\" \\\\'\"");
}

// SettingsRefusal returns an empty string when the settings are accepted; the defaults pass, and
// so does an empty Host.
TEST(Settings, RefusedBeforeAnythingRuns) {
  TKelmSettings good;
  EXPECT_EQ(SettingsRefusal(good), "");
  good.Port = "5433";
  good.Host = "";
  EXPECT_EQ(SettingsRefusal(good), "");

  // One row: a pointer to a string member of TKelmSettings, the value written there, and a
  // fragment the refusal must contain.
  struct Case {
    std::string TKelmSettings::*field;
    std::string value;
    const char *says;
  } cases[] = {
      {&TKelmSettings::ReferenceDb, "varnok", "both \"varnok\""},
      {&TKelmSettings::TargetDb, "chuan", "both \"chuan\""},
      {&TKelmSettings::ReferenceDb, "chuan9\"\nDROP DATABASE canary;", "control character"},
      {&TKelmSettings::TargetDb, "varnok\r", "control character"},
      {&TKelmSettings::User, "postgres\tx", "control character"},
      {&TKelmSettings::Host, "127.0.0.1\n", "control character"},
      {&TKelmSettings::ReferenceDb, "", "empty"},
      {&TKelmSettings::User, "", "empty"},
      {&TKelmSettings::ReferenceDb, std::string(64, 'c'), "longer than 63 bytes"},
      {&TKelmSettings::ReferenceDb, "postgres", "server's own"},
      {&TKelmSettings::ReferenceDb, "template1", "server's own"},
      {&TKelmSettings::Port, "5x", "port"},
      {&TKelmSettings::Port, "70000", "port"},
  };
  for (const Case &c : cases) {
    TKelmSettings s;
    // Each case changes one field of default settings, so any refusal comes from that field. The
    // "both" rows show that the defaults' target is varnok and their reference is chuan.
    s.*c.field = c.value;
    const std::string refusal = SettingsRefusal(s);
    EXPECT_NE(refusal.find(c.says), std::string::npos) << ::testing::PrintToString(c.value) << ": " << refusal;
  }
  // 63 bytes is accepted, while 64 was refused above.
  TKelmSettings longest;
  longest.ReferenceDb = std::string(63, 'c');
  EXPECT_EQ(SettingsRefusal(longest), "");
}

TEST(CarriedScripts, EveryScriptIsCarried) {
  for (const char *name : {"chuan", "chuantbl", "func", "qupdchuan", "qdropfunc", "qdelchuan"})
    EXPECT_TRUE(CarriedScript(name).has_value()) << name;
  const std::string func = *CarriedScript("func");
  // The func script is kept with its UTF-8 byte order mark.
  EXPECT_EQ(func.substr(0, 3), "\xEF\xBB\xBF");
  // LoadScript throws for a name with no script.
  EXPECT_THROW(LoadScript("nosuch", {}), std::runtime_error);
}
