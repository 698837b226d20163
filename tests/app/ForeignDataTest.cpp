// Foreign data at the command line: a user mapping's option values reach the target, but
// no rendering shows them (the script, the plan, the messages of a failed apply); and the
// kinds no comparison compares are named on standard error.

#include "CliRun.h"
#include "access/pqDriver.h"
#include "app/SchemaStage.h"
#include "script/vexChangePlan.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using clitest::RunCli;
using clitest::TResult;

namespace {

// The new secret holds a single quote, so in SQL it appears doubled ('kelm-New''Secret-7'); the
// checks below look for both spellings.
constexpr const char *kNewSecret = "kelm-New'Secret-7";
constexpr const char *kOldSecret = "kelm-Old-Secret-3";

std::string ReadAll(const fs::path &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each text is searched for both secrets, the doubled-quote SQL form and the bare word "Secret",
// so even a partly masked value is caught; each hit is its own failure, naming where it was found.
void ExpectNoSecret(const std::string &where, const std::string &text) {
  for (const std::string secret : {kNewSecret, kOldSecret, "kelm-New''Secret-7", "Secret"})
    EXPECT_EQ(text.find(secret), std::string::npos) << where << " shows a secret:\n" << text;
}

// The master has a new mapping and a changed one; the target an old password.
void MakePair(const testsupport::ScratchDatabase &master, const testsupport::ScratchDatabase &target) {
  // In the master, kelm_s has a different password than in the target, so an ALTER is expected;
  // kelm_s2 has a mapping only here, so a CREATE is expected.
  master.Exec("CREATE FOREIGN DATA WRAPPER kelm_w; CREATE SERVER kelm_s FOREIGN DATA WRAPPER kelm_w;"
              "CREATE SERVER kelm_s2 FOREIGN DATA WRAPPER kelm_w;"
              "CREATE USER MAPPING FOR PUBLIC SERVER kelm_s OPTIONS (password 'kelm-New''Secret-7');"
              "CREATE USER MAPPING FOR PUBLIC SERVER kelm_s2 OPTIONS (password 'kelm-New''Secret-7', \"user\" 'app')");
  // The target has no mapping for kelm_s2 and keeps the old password on kelm_s.
  target.Exec("CREATE FOREIGN DATA WRAPPER kelm_w; CREATE SERVER kelm_s FOREIGN DATA WRAPPER kelm_w;"
              "CREATE SERVER kelm_s2 FOREIGN DATA WRAPPER kelm_w;"
              "CREATE USER MAPPING FOR PUBLIC SERVER kelm_s OPTIONS (password 'kelm-Old-Secret-3')");
}

TEST(ForeignData, UserMappingSecretReachesTargetButIsNeverShown) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("fdm");
  testsupport::ScratchDatabase target("fdt");
  MakePair(master, target);
  // The process id in the file name keeps runs of the suite started side by side from writing the
  // same plan file.
  const fs::path planJson = fs::temp_directory_path() / ("kelm-fdw-plan-" + std::to_string(getpid()) + ".json");

  const TResult run = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--all-kinds",
                              "--apply", "--plan-json", planJson.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Every option value is masked, the plain user name 'app' as well as the password.
  EXPECT_NE(run.out.find("CREATE USER MAPPING FOR PUBLIC SERVER kelm_s2 OPTIONS (password '<hidden>', \"user\" '<hidden>');"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ALTER USER MAPPING FOR PUBLIC SERVER kelm_s OPTIONS (SET password '<hidden>');"),
            std::string::npos) << run.out;
  ExpectNoSecret("standard output", run.out);
  ExpectNoSecret("standard error", run.err);
  const std::string json = ReadAll(planJson);
  fs::remove(planJson);
  EXPECT_NE(json.find("user_mapping"), std::string::npos) << json;
  ExpectNoSecret("the plan", json);

  // Each option is unnested as a "key=value" row, sorted and joined with commas, so the result
  // does not depend on the stored order; for kelm_s2 this gives
  // "password=kelm-New'Secret-7,user=app".
  const std::string options = "SELECT string_agg(o, ',' ORDER BY o) FROM pg_user_mappings, unnest(umoptions) o "
                              "WHERE srvname = ";
  // The quote is single here: the server stored the real value, not the '<hidden>' text that was
  // shown.
  EXPECT_EQ(target.Scalar(options + "'kelm_s'"), "password=kelm-New'Secret-7");
  EXPECT_EQ(target.Scalar(options + "'kelm_s2'"), "password=kelm-New'Secret-7,user=app");
}

TEST(ForeignData, FailedApplyDoesNotEchoTheSecret) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("fdm");
  testsupport::ScratchDatabase target("fdt");
  MakePair(master, target);
  vex::TPqConnection masterConnection, targetConnection;
  masterConnection.Settings().ConnectionString = master.ConnInfo();
  targetConnection.Settings().ConnectionString = target.ConnInfo();
  // CompareSchemas is called directly, not through the command line, so that the plan's executable
  // statements and its rendered script can be checked apart.
  const vex::TChangePlan plan = kelm::CompareSchemas(masterConnection, targetConnection, vex::AllCmpObjTypes, true);
  // The record for the server holds the real value; the plan shows none.
  bool carried = false;
  // The executable SQL must carry the real literal in its quoted SQL form, or the apply could not
  // set the password at all.
  for (const vex::TPlanStatement *st : plan.Executables())
    carried = carried || st->Sql.find("'kelm-New''Secret-7'") != std::string::npos;
  EXPECT_TRUE(carried);
  std::string script;
  for (const std::string &line : plan.Script())
    script += line + "\n";
  ExpectNoSecret("the script", script);

  // The server the new mapping needs goes before the apply: its statement fails.
  target.Exec("DROP SERVER kelm_s2");
  // The plan was made while kelm_s2 existed, so its CREATE USER MAPPING now fails during the
  // apply.
  try {
    kelm::ApplyScript(targetConnection, plan, 5);
    // This line is reached only if ApplyScript returns normally.
    FAIL() << "the apply succeeded";
  } catch (const std::exception &e) {
    const std::string message = e.what();
    // The message names the object, then gives the failing statement in its masked form.
    EXPECT_NE(message.find("(user_mapping kelm_s2.PUBLIC):\nCREATE USER MAPPING FOR PUBLIC SERVER kelm_s2 "
                           "OPTIONS (password '<hidden>', \"user\" '<hidden>')"),
              std::string::npos) << message;
    ExpectNoSecret("the failed apply's message", message);
  }
  // After the failed apply, the target's kelm_s mapping still holds the old password, so the
  // planned ALTER did not remain in effect.
  EXPECT_EQ(target.Scalar("SELECT array_to_string(umoptions, ',') FROM pg_user_mappings WHERE srvname = 'kelm_s'"),
            std::string("password=") + kOldSecret);
}

// pg_user_mappings hides the options of a mapping from a role that is neither a superuser,
// the server's owner nor the mapped role: such options are unknown, not empty. No ALTER
// is written from them (it would wipe or overwrite the target's), the mapping is named on
// standard error, and the mapping of the reading role itself is still compared.
TEST(ForeignData, UnreadableMappingOptionsAreLeftAlone) {
  KELM_REQUIRE_SERVER();
  // Both databases are read as this role, so pg_user_mappings hides the options of the PUBLIC
  // mapping from the comparison.
  testsupport::ScratchRole reader("fdr");
  testsupport::ScratchDatabase master("fdm");
  testsupport::ScratchDatabase target("fdt");
  const std::string role = "\"" + reader.Name() + "\"";
  // USAGE on the server is what lets the reader see the options of its own mapping, so that
  // mapping is still compared.
  for (const auto *db : {&master, &target})
    db->Exec("CREATE FOREIGN DATA WRAPPER kelm_w; CREATE SERVER kelm_s FOREIGN DATA WRAPPER kelm_w;"
             "GRANT USAGE ON FOREIGN SERVER kelm_s TO " + role);
  // The PUBLIC mapping differs between the two sides (the target's also has a password), but the
  // reader cannot see that; the reader's own mapping differs only in "user".
  master.Exec("CREATE USER MAPPING FOR PUBLIC SERVER kelm_s OPTIONS (\"user\" 'app');"
              "CREATE USER MAPPING FOR " + role + " SERVER kelm_s OPTIONS (\"user\" 'mine-new')");
  target.Exec("CREATE USER MAPPING FOR PUBLIC SERVER kelm_s OPTIONS (\"user\" 'app', password 'kept');"
              "CREATE USER MAPPING FOR " + role + " SERVER kelm_s OPTIONS (\"user\" 'mine-old')");

  const TResult run = RunCli({"diff", "--master", reader.ConnInfo(master.Name()), "--target",
                              reader.ConnInfo(target.Name()), "--all-kinds", "--apply"});
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  // No statement of any kind is written for the PUBLIC mapping.
  EXPECT_EQ(run.out.find("USER MAPPING FOR PUBLIC"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ALTER USER MAPPING FOR " + reader.Name() + " SERVER kelm_s OPTIONS (SET \"user\" '<hidden>')"),
            std::string::npos) << run.out;
  EXPECT_NE(run.err.find("the options of the user mapping for PUBLIC on server kelm_s"), std::string::npos) << run.err;

  const std::string options = "SELECT array_to_string(umoptions, ',') FROM pg_user_mappings WHERE usename = ";
  // The target keeps its password; an ALTER written from options that were never read could have
  // removed it.
  EXPECT_EQ(target.Scalar(options + "'public'"), "user=app,password=kept");
  // The reader's own mapping took the master's value.
  EXPECT_EQ(target.Scalar(options + "'" + reader.Name() + "'"), "user=mine-new");
}

TEST(ForeignData, KindsNotComparedAreNamed) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("fdm");
  testsupport::ScratchDatabase target("fdt");
  // Two templates are created, so the expected warning counts 2 and uses the plural; the
  // dictionary and configuration are kinds that are compared.
  master.Exec("CREATE TEXT SEARCH TEMPLATE kelm_t1 (LEXIZE = dsimple_lexize);"
              "CREATE TEXT SEARCH TEMPLATE kelm_t2 (LEXIZE = dsimple_lexize);"
              "CREATE TEXT SEARCH DICTIONARY kelm_d (TEMPLATE = simple);"
              "CREATE TEXT SEARCH CONFIGURATION kelm_c (PARSER = default)");
  target.Exec("CREATE ACCESS METHOD kelm_am TYPE TABLE HANDLER heap_tableam_handler");
  // Only a comparison runs here, without --apply or --all-kinds; the warnings come even so.
  const TResult run = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("Warning: the master holds 2 text search templates, which are not compared\n"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Warning: the target holds 1 access method, which is not compared\n"), std::string::npos)
      << run.err;
  // Dictionaries and configurations are compared.
  EXPECT_EQ(run.err.find("text search dictionar"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("text search configuration"), std::string::npos) << run.err;
}

} // namespace
