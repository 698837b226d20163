// The pieces of an update run that need no database: filters, command files, the reference
// dump's database lines.

#include "app/CarriedScripts.h"
#include "app/CommandFiles.h"
#include "app/SchemaFilters.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace kelm;

TEST(SchemaFilters, ObjectNames) {
  struct Case {
    const char *name;
    bool accepted;
  } cases[] = {
      {"dmtinh", true},         {"variable", true},       {"var", false},
      {"dataframe", false},     {"pg_temp_3", false},     {"pg_toast_temp_1", false},
      {"breakpoint", false},    {"pldbg_attach", false},  {"plpgsql_check", false},
      {"proxyinfo", false},     {"targetinfo", false},    {"Frame", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(AcceptObjectName(c.name), c.accepted) << c.name;
}

TEST(SchemaFilters, ScriptLinesDropOnlyMatchingLines) {
  const std::vector<std::string> script = {
      "CREATE TABLE \"public\".\"t\" (",
      "  \"id\" integer,",
      "  \"frame\" integer",
      ");",
      "",
      "ALTER TABLE \"public\".\"t\" RENAME \"frame\" TO \"f\";",
      "DROP TABLE public.var;",
      "DROP TABLE public.variable;",
  };
  const std::vector<std::string> expected = {
      "CREATE TABLE \"public\".\"t\" (", "  \"id\" integer,", ");", "",
  };
  EXPECT_EQ(FilterScriptLines(script), expected);
  EXPECT_TRUE(FilterScriptLines({}).empty());
}

TEST(CommandFiles, QuotingKeepsFoldersAndValuesIntact) {
  EXPECT_EQ(ShellQuote("/opt/my app/x"), "'/opt/my app/x'");
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
  EXPECT_EQ(ConnInfoValue("a b'c\\"), "'a b\\'c\\\\'");

  TKelmSettings s;
  s.PsqlPath = "/opt/my app/X64/bin/psql";
  s.Port = "5433";
  s.Password = "secret-pw";
  const std::string line = PsqlCommandLine(s, "/opt/my app/chuantbl.sql", "varnok");
  EXPECT_EQ(line, "'/opt/my app/X64/bin/psql' -X -v ON_ERROR_STOP=1 -f '/opt/my app/chuantbl.sql' "
                  "'dbname='\\''varnok'\\'' user='\\''postgres'\\'' host='\\''127.0.0.1'\\'' port='\\''5433'\\'''");
  EXPECT_EQ(line.find("secret-pw"), std::string::npos);
}

// The command file runs under a folder with a blank and a quote, and the shell passes the
// arguments to the program exactly.
TEST(CommandFiles, RunUnderFolderWithBlank) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "kelm cmd 'test'";
  fs::create_directories(dir);
  const std::string file = (dir / "csche.cmd").string();
  WriteCommandFile(file, "printf '%s|' " + ShellQuote((dir / "a b.sql").string()) + " > " +
                             ShellQuote((dir / "out.txt").string()));
  ASSERT_EQ(std::system(CommandFileInvocation(file).c_str()), 0);
  EXPECT_EQ(testsupport::ReadFile((dir / "out.txt").string()), (dir / "a b.sql").string() + "|");
  EXPECT_EQ(testsupport::ReadFile(file).substr(0, 1), "\n");
  fs::remove_all(dir);
}

TEST(CarriedScripts, ReferenceDumpRetargeted) {
  const std::string dump = "SET x = 1;\r\nDROP DATABASE IF EXISTS chuan;\r\n"
                           "CREATE DATABASE chuan WITH TEMPLATE = template0 ENCODING = 'UTF8';\r\n"
                           "\\connect chuan\r\nCREATE TABLE chuan_x (a int);\r\n";
  EXPECT_EQ(RetargetReferenceDump(dump, "Ref \"db\""),
            "SET x = 1;\r\nDROP DATABASE IF EXISTS \"Ref \"\"db\"\"\";\r\n"
            "CREATE DATABASE \"Ref \"\"db\"\"\" WITH TEMPLATE = template0 ENCODING = 'UTF8';\r\n"
            "\\connect \"Ref \"\"db\"\"\"\r\nCREATE TABLE chuan_x (a int);\r\n");
}

TEST(CarriedScripts, EveryScriptIsCarried) {
  for (const char *name : {"chuan", "chuantbl", "func", "qupdchuan", "qdropfunc", "qdelchuan"})
    EXPECT_TRUE(CarriedScript(name).has_value()) << name;
  const std::string func = *CarriedScript("func");
  EXPECT_EQ(func.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_THROW(LoadScript("nosuch", {}), std::runtime_error);
}
