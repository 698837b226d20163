// The whole update run, headless, against the test cluster and the sample target.

#include "app/UpdateRun.h"
#include "app/CarriedScripts.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kelm;

namespace {

// Records what the run shows; stage tasks run on the calling thread.
class TRecordingFront : public TRunFront {
public:
  void ClearStageLines() override { StageLines.clear(); }
  void AppendStageLine(const std::string &line) override { StageLines.push_back(line); }
  void AppendOutputLine(const std::string &line) override {
    std::lock_guard lock(fLock);
    OutputLines.push_back(line);
  }
  void ShowMessage(const std::string &text) override { Messages.push_back(text); }
  void RunStageTask(const std::string &waitText, const std::function<void()> &task) override {
    WaitTexts.push_back(waitText);
    if (BeforeTask)
      BeforeTask();
    try {
      task();
    } catch (const std::exception &e) {
      Messages.push_back(std::string("Error: ") + e.what());
      throw EAbort();
    }
  }

  std::vector<std::string> StageLines, OutputLines, Messages, WaitTexts;
  std::function<void()> BeforeTask; // runs as each stage task starts

  void Reset() {
    StageLines.clear();
    OutputLines.clear();
    Messages.clear();
    WaitTexts.clear();
  }

private:
  std::mutex fLock;
};

std::string SourceFile(const std::string &relative) { return std::string(KELM_SOURCE_DIR) + "/" + relative; }

class UpdateRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    KELM_REQUIRE_SERVER();
    target = std::make_unique<testsupport::ScratchDatabase>("varnok");
    target->Exec(testsupport::ReadFile(SourceFile("app/resources/sample/varnok.sql")));
    workDir = fs::temp_directory_path() / ("kelm run " + std::to_string(getpid()) + "'x");
    fs::create_directories(workDir);

    settings = TKelmSettings::Defaults();
    settings.Host = "127.0.0.1";
    if (const char *port = std::getenv("PGPORT"))
      settings.Port = port;
    settings.ReferenceDb = "kt_chuan_" + std::to_string(getpid());
    settings.TargetDb = target->Name();
    settings.WorkDir = workDir.string();
    settings.PsqlPath = settings.FindPsql();
  }

  void TearDown() override {
    if (!settings.ReferenceDb.empty() && testsupport::ServerAvailable())
      testsupport::ExecOnMaintenance("DROP DATABASE IF EXISTS " + PsqlIdent(settings.ReferenceDb) + " WITH (FORCE)");
    std::error_code ec;
    fs::remove_all(workDir, ec);
  }

  // Whether anything is in the work folder.
  bool WorkDirEmpty() const { return fs::is_empty(workDir); }

  // A scripts folder holding the carried scripts, with NAME's text replaced by TEXT.
  std::string ScriptsWith(const std::string &name, const std::string &text) {
    const fs::path dir = workDir / "scripts";
    fs::create_directories(dir);
    for (const char *n : {"chuan", "chuantbl", "func"}) {
      std::ofstream out(dir / (std::string(n) + ".sql"), std::ios::binary);
      out << (n == name ? text : *CarriedScript(n));
    }
    return dir.string();
  }

  bool WorkFilesGone() const {
    return std::none_of(std::begin(kWorkFiles), std::end(kWorkFiles),
                        [this](const char *f) { return fs::exists(workDir / f); });
  }

  std::string Scalar(const std::string &sql) const { return target->Scalar(sql); }

  static constexpr const char *kWorkFiles[] = {"csche.cmd",    "csche2.cmd",     "chuan.sql",    "chuantbl.sql",
                                               "func.sql",     "qdelchuan.sql",  "qdropfunc.sql"};
  std::unique_ptr<testsupport::ScratchDatabase> target;
  fs::path workDir;
  TKelmSettings settings;
  TRecordingFront front;
};

constexpr const char *kPublicFunctions =
    "SELECT string_agg(f, ',' ORDER BY f) FROM (SELECT p.proname || '(' || oidvectortypes(p.proargtypes) || ')' AS f "
    "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public') s";
constexpr const char *kPublicTriggers =
    "SELECT string_agg(f, ',' ORDER BY f) FROM (SELECT c.relname || '.' || t.tgname AS f FROM pg_trigger t "
    "JOIN pg_class c ON c.oid = t.tgrelid WHERE NOT t.tgisinternal) s";
// What a failed step must leave alone: the schema and the live data of the target.
constexpr const char *kTargetFingerprint =
    "SELECT md5(string_agg(f, ',' ORDER BY f)) || (SELECT count(*) FROM public.dmtinh)::text "
    "|| (SELECT count(*) FROM public.tieuchuan)::text FROM (SELECT table_schema || '.' || table_name || '.' || "
    "column_name || ':' || data_type || coalesce(character_maximum_length::text, '') || is_nullable || "
    "coalesce(column_default, '') AS f FROM information_schema.columns "
    "WHERE table_schema NOT IN ('pg_catalog', 'information_schema')) s";
// The tables of the target and the rows of each.
constexpr const char *kTargetRows =
    "SELECT string_agg(format('%s.%s:%s', schemaname, tablename, (xpath('/row/c/text()', query_to_xml("
    "format('SELECT count(*) AS c FROM %I.%I', schemaname, tablename), false, true, '')))[1]::text), ',' "
    "ORDER BY schemaname, tablename) FROM pg_tables WHERE schemaname NOT IN ('pg_catalog', 'information_schema')";
constexpr const char *kUserTables =
    "SELECT count(*) FROM pg_tables WHERE schemaname NOT IN ('pg_catalog', 'information_schema')";

TEST_F(UpdateRunTest, BringsTheSampleTargetUpToTheReference) {
  const std::string tieuchuanRows = Scalar("SELECT count(*) FROM public.tieuchuan");
  ASSERT_NE(tieuchuanRows, "0");

  TUpdateRun run(settings, front);
  ASSERT_TRUE(run.Execute()) << ::testing::PrintToString(front.Messages);

  EXPECT_EQ(front.StageLines,
            (std::vector<std::string>{"Tạo Database Chuan...", "Check chuan DB....",
                                      "Đang thực hiện Xóa Function Database Ostra...",
                                      "Đang thực hiện import dữ liệu chuẩn...", "Tạo Function....",
                                      "Cập nhật danh mục chuẩn..."}));
  EXPECT_EQ(front.Messages, std::vector<std::string>{"Đã thực hiện xong!"});
  EXPECT_NE(std::find(front.OutputLines.begin(), front.OutputLines.end(), "Compare.."), front.OutputLines.end());
  // The change script did all there was to do: the check after it found nothing left.
  const auto warning = std::find_if(front.OutputLines.begin(), front.OutputLines.end(),
                                    [](const std::string &line) { return line.rfind("Warning:", 0) == 0; });
  std::string leftover;
  for (auto it = warning; it != front.OutputLines.end() && leftover.size() < 4000; ++it)
    leftover += *it + "\n";
  EXPECT_EQ(warning, front.OutputLines.end()) << leftover;
  EXPECT_TRUE(WorkFilesGone());
  ASSERT_TRUE(fs::exists(workDir / "khac.sql"));
  const std::string khac = testsupport::ReadFile((workDir / "khac.sql").string());
  EXPECT_NE(khac.find("CREATE SCHEMA baocao_ext;\r\n"), std::string::npos) << khac;
  EXPECT_EQ(khac.find(settings.Password + "'"), std::string::npos);

  // The schema came over; the live table "tieuchuan" kept its rows.
  EXPECT_EQ(Scalar("SELECT count(*) FROM information_schema.columns WHERE table_name = 'baocao' AND "
                   "column_name = 'rtitle2'"),
            "1");
  EXPECT_EQ(Scalar("SELECT count(*) FROM pg_namespace WHERE nspname = 'baocao_ext'"), "1");
  EXPECT_EQ(Scalar("SELECT count(*) FROM public.tieuchuan"), tieuchuanRows);

  // Functions and triggers are now those of the reference.
  EXPECT_EQ(Scalar(kPublicFunctions), testsupport::ScalarOn(settings.ReferenceDb, kPublicFunctions));
  EXPECT_EQ(Scalar(kPublicTriggers), testsupport::ScalarOn(settings.ReferenceDb, kPublicTriggers));

  // Staging data merged into the live catalogue tables, inserts and updates.
  EXPECT_EQ(Scalar(testsupport::ReadFile(SourceFile("tests/data/check-merge.sql"))), "");

  // A second run finds nothing left to change (the new schema's comment came with it).
  TUpdateRun again(settings, front);
  ASSERT_TRUE(again.Execute()) << ::testing::PrintToString(front.Messages);
  const std::string khacAgain = testsupport::ReadFile((workDir / "khac.sql").string());
  EXPECT_TRUE(std::all_of(khacAgain.begin(), khacAgain.end(), [](unsigned char c) { return std::isspace(c); }))
      << khacAgain;
}

// With the online setting the schema stage runs the script phase by phase, logs each
// step's end, and the target still comes out as the reference wants it.
TEST_F(UpdateRunTest, OnlineSettingAppliesStepByStep) {
  settings.OnlineApply = true;
  TUpdateRun run(settings, front);
  ASSERT_TRUE(run.Execute()) << ::testing::PrintToString(front.Messages) << ::testing::PrintToString(front.OutputLines);
  const auto done = std::count_if(front.OutputLines.begin(), front.OutputLines.end(), [](const std::string &line) {
    return line.rfind("Online: step 1 of ", 0) == 0 && line.size() > 6 && line.substr(line.size() - 6) == ": done";
  });
  EXPECT_EQ(done, 1) << ::testing::PrintToString(front.OutputLines);
  EXPECT_TRUE(std::none_of(front.OutputLines.begin(), front.OutputLines.end(),
                           [](const std::string &line) { return line.rfind("Warning:", 0) == 0; }))
      << ::testing::PrintToString(front.OutputLines);
  EXPECT_EQ(Scalar("SELECT count(*) FROM pg_namespace WHERE nspname = 'baocao_ext'"), "1");
}

// The update applies what the reference wants, and says first what that costs: a column
// the reference lacks goes with its values, told in the log and at the head of khac.sql.
TEST_F(UpdateRunTest, HazardsAreToldBeforeTheyAreApplied) {
  target->Exec("ALTER TABLE public.tieuchuan ADD COLUMN scratch text DEFAULT 'x'");
  TUpdateRun run(settings, front);
  ASSERT_TRUE(run.Execute()) << ::testing::PrintToString(front.Messages);

  const auto hazard = std::find_if(front.OutputLines.begin(), front.OutputLines.end(), [](const std::string &line) {
    return line.rfind("Hazard: data_loss public.tieuchuan.scratch: drops the column", 0) == 0;
  });
  ASSERT_NE(hazard, front.OutputLines.end()) << ::testing::PrintToString(front.OutputLines);
  EXPECT_NE(hazard->find(" rows (exact)"), std::string::npos) << *hazard;
  const std::string khac = testsupport::ReadFile((workDir / "khac.sql").string());
  EXPECT_EQ(khac.rfind("/* Hazard: ", 0), 0u) << khac;
  EXPECT_LT(khac.find("/* Hazard: data_loss public.tieuchuan.scratch: drops the column"), khac.find("ALTER TABLE"))
      << khac;
  EXPECT_EQ(Scalar("SELECT count(*) FROM information_schema.columns WHERE column_name = 'scratch'"), "0");
}

// What the applied change script leaves undone does not fail the run, but the log says so:
// here an event trigger of the target makes a table of its own while the script runs.
TEST_F(UpdateRunTest, WhatTheChangeScriptLeavesUndoneIsLoggedAsAWarning) {
  target->Exec("CREATE FUNCTION public.make_sneaky() RETURNS event_trigger LANGUAGE plpgsql AS $$"
               " BEGIN CREATE TABLE IF NOT EXISTS public.sneaky_log (id integer); END $$;"
               "CREATE EVENT TRIGGER sneak ON ddl_command_end WHEN TAG IN ('CREATE SCHEMA')"
               " EXECUTE FUNCTION public.make_sneaky()");
  TUpdateRun run(settings, front);
  EXPECT_TRUE(run.Execute()) << ::testing::PrintToString(front.Messages);

  const auto warning = std::find_if(front.OutputLines.begin(), front.OutputLines.end(), [](const std::string &line) {
    return line.rfind("Warning: the target still differs from the reference", 0) == 0;
  });
  ASSERT_NE(warning, front.OutputLines.end()) << ::testing::PrintToString(front.OutputLines);
  EXPECT_TRUE(std::any_of(warning, front.OutputLines.end(), [](const std::string &line) {
    return line.find("DROP TABLE public.sneaky_log") != std::string::npos;
  })) << ::testing::PrintToString(front.OutputLines);
}

// A psql stage that fails ends the run with its message, and the closing message says
// which stages completed. The functions are dropped in one transaction with making them
// again: when func.sql fails half way, the old functions and their triggers are all there.
TEST_F(UpdateRunTest, FailingFunctionStageLeavesTheOldFunctionsInPlace) {
  settings.ScriptsDir = ScriptsWith("func", *CarriedScript("func") + "\r\nSELECT no_such_function();\r\n");
  const std::string functionsBefore = Scalar(kPublicFunctions);
  const std::string triggersBefore = Scalar(kPublicTriggers);
  ASSERT_NE(functionsBefore, "");
  ASSERT_NE(triggersBefore, "");
  TUpdateRun run(settings, front);
  EXPECT_FALSE(run.Execute());

  ASSERT_EQ(front.Messages.size(), 2u) << ::testing::PrintToString(front.Messages);
  EXPECT_NE(front.Messages[0].find("psql failed"), std::string::npos) << front.Messages[0];
  EXPECT_NE(front.Messages[1].find("stopped at \"Tạo Function....\". Stages completed: \"Tạo Database Chuan...\", "
                                   "\"Check chuan DB....\", \"Đang thực hiện Xóa Function Database Ostra...\", "
                                   "\"Đang thực hiện import dữ liệu chuẩn...\". Not run: \"Cập nhật danh mục chuẩn...\"."),
            std::string::npos)
      << front.Messages[1];
  EXPECT_EQ(run.StagesCompleted(), 4);
  EXPECT_EQ(front.StageLines.back(), "Tạo Function....");
  EXPECT_TRUE(WorkFilesGone());
  EXPECT_TRUE(fs::exists(workDir / "khac.sql"));
  EXPECT_EQ(Scalar(kPublicFunctions), functionsBefore);
  EXPECT_EQ(Scalar(kPublicTriggers), triggersBefore);
}

// The staging tables are emptied and loaded in one transaction: a load that fails leaves
// them as they were.
TEST_F(UpdateRunTest, FailingImportLeavesTheStagingTablesAsTheyWere) {
  settings.ScriptsDir = ScriptsWith("chuantbl", *CarriedScript("chuantbl") + "\r\nSELECT no_such_function();\r\n");
  target->Exec("INSERT INTO public.dmtinh_chuan (ma_tinh, ten_tinh) VALUES ('kt', 'left from before')");
  const std::string staging = "SELECT string_agg(ma_tinh || ':' || ten_tinh, ',' ORDER BY ma_tinh) FROM public.dmtinh_chuan";
  const std::string stagingBefore = Scalar(staging);
  ASSERT_NE(stagingBefore.find("kt:left from before"), std::string::npos);
  const std::string functionsBefore = Scalar(kPublicFunctions);
  TUpdateRun run(settings, front);
  EXPECT_FALSE(run.Execute());
  EXPECT_EQ(run.StagesCompleted(), 3);
  EXPECT_EQ(Scalar(staging), stagingBefore);
  EXPECT_EQ(front.StageLines.back(), "Đang thực hiện import dữ liệu chuẩn...");
  // The run stopped before the functions' stage; the tried drop left them all.
  EXPECT_EQ(Scalar(kPublicFunctions), functionsBefore);
  EXPECT_TRUE(WorkFilesGone());
}

// A failing statement of the change script leaves the target as it was and ends the run.
TEST_F(UpdateRunTest, FailingChangeScriptLeavesTargetAsItWas) {
  // The reference makes dmtinh.ten_tinh NOT NULL; a row without a name stops that.
  target->Exec("INSERT INTO public.dmtinh (ma_tinh, ten_tinh) VALUES ('99', NULL)");
  const std::string before = Scalar(kTargetFingerprint);
  const std::string functionsBefore = Scalar(kPublicFunctions);

  TUpdateRun run(settings, front);
  EXPECT_FALSE(run.Execute());

  ASSERT_EQ(front.Messages.size(), 2u) << ::testing::PrintToString(front.Messages);
  EXPECT_NE(front.Messages[0].find("ten_tinh"), std::string::npos) << front.Messages[0];
  EXPECT_NE(front.Messages[1].find("stopped at \"Check chuan DB....\". Stages completed: \"Tạo Database Chuan...\"."),
            std::string::npos)
      << front.Messages[1];
  EXPECT_EQ(front.WaitTexts.back(), "Đang thực hiện update Database Ostra...");
  EXPECT_EQ(front.StageLines.back(), "Check chuan DB....");
  EXPECT_EQ(Scalar(kTargetFingerprint), before);
  EXPECT_EQ(Scalar(kPublicFunctions), functionsBefore);
  EXPECT_TRUE(WorkFilesGone());
  EXPECT_TRUE(fs::exists(workDir / "khac.sql"));
}

// A reference that cannot be recreated must not be compared: the run stops before the
// schema stage, whether the script fails at its end or half way.
TEST_F(UpdateRunTest, FailedReferenceRecreationStopsBeforeComparing) {
  const std::string dump = *CarriedScript("chuan");
  const size_t halfWay = dump.find("\r\nCREATE ", dump.size() / 2);
  ASSERT_NE(halfWay, std::string::npos);
  for (const std::string &script : {dump + "\r\nCREATE TABLE broken(;\r\n",
                                    dump.substr(0, halfWay) + "\r\nCREATE TABLE broken(;" + dump.substr(halfWay)}) {
    SCOPED_TRACE(script.size());
    settings.ScriptsDir = ScriptsWith("chuan", script);
    const std::string before = Scalar(kTargetFingerprint);
    const std::string rows = Scalar(kTargetRows);
    front.Reset();
    TUpdateRun run(settings, front);
    EXPECT_FALSE(run.Execute());
    EXPECT_EQ(front.StageLines, std::vector<std::string>{"Tạo Database Chuan..."});
    EXPECT_EQ(run.StagesCompleted(), 0);
    EXPECT_EQ(Scalar(kTargetFingerprint), before);
    EXPECT_EQ(Scalar(kTargetRows), rows);
    EXPECT_TRUE(WorkFilesGone());
    EXPECT_FALSE(fs::exists(workDir / "khac.sql"));
  }
}

// A reference script cut short at a statement's end runs without error, yet leaves the
// reference without tables: comparing with it would drop every table of the target.
TEST_F(UpdateRunTest, EmptyReferenceIsRefusedAndNothingIsApplied) {
  const std::string dump = *CarriedScript("chuan");
  settings.ScriptsDir = ScriptsWith("chuan", dump.substr(0, dump.find("CREATE SCHEMA")));
  const std::string before = Scalar(kTargetFingerprint);
  const std::string rows = Scalar(kTargetRows);
  const std::string functions = Scalar(kPublicFunctions);
  TUpdateRun run(settings, front);
  EXPECT_FALSE(run.Execute());

  ASSERT_FALSE(front.Messages.empty());
  EXPECT_NE(front.Messages[0].find("holds no tables"), std::string::npos) << front.Messages[0];
  EXPECT_EQ(run.StagesCompleted(), 1);
  EXPECT_EQ(Scalar(kTargetFingerprint), before);
  EXPECT_EQ(Scalar(kTargetRows), rows);
  EXPECT_EQ(Scalar(kPublicFunctions), functions);
  EXPECT_FALSE(fs::exists(workDir / "khac.sql"));
  EXPECT_TRUE(WorkFilesGone());
}

// Reference and target naming the same database: the run would drop and recreate the
// target as the reference. Refused before anything is written or run.
TEST_F(UpdateRunTest, ReferenceNamingTheTargetIsRefused) {
  const std::string before = Scalar(kTargetFingerprint);
  const std::string rows = Scalar(kTargetRows);
  settings.ReferenceDb = settings.TargetDb;
  TUpdateRun run(settings, front);
  EXPECT_FALSE(run.Execute());
  settings.ReferenceDb.clear(); // nothing of the test's own to drop

  ASSERT_EQ(front.Messages.size(), 1u) << ::testing::PrintToString(front.Messages);
  EXPECT_EQ(front.Messages[0].rfind("Refused: ", 0), 0u) << front.Messages[0];
  EXPECT_NE(front.Messages[0].find("same server"), std::string::npos) << front.Messages[0];
  EXPECT_TRUE(front.StageLines.empty());
  EXPECT_TRUE(front.WaitTexts.empty());
  EXPECT_EQ(Scalar(kTargetFingerprint), before);
  EXPECT_EQ(Scalar(kTargetRows), rows);
  EXPECT_TRUE(WorkDirEmpty());
}

// A reference name that breaks a line of the reference script and closes its quote would
// make psql run the rest as SQL of its own (here: drop a database). Refused before
// anything runs.
TEST_F(UpdateRunTest, ReferenceNameWithALineBreakAndAQuoteRunsNothing) {
  testsupport::ScratchDatabase canary("canary");
  const std::string before = Scalar(kTargetFingerprint);
  const std::string rows = Scalar(kTargetRows);
  const std::string maintenanceTables = testsupport::ScalarOn("postgres", kUserTables);
  for (const std::string &name : {"kt9\"\nDROP DATABASE " + canary.Name() + ";",
                                   "kt9\"\r\\! touch " + (workDir / "ran").string(), std::string("kt9\t")}) {
    SCOPED_TRACE(name);
    settings.ReferenceDb = name;
    front.Reset();
    TUpdateRun run(settings, front);
    EXPECT_FALSE(run.Execute());
    ASSERT_EQ(front.Messages.size(), 1u) << ::testing::PrintToString(front.Messages);
    EXPECT_NE(front.Messages[0].find("control character"), std::string::npos) << front.Messages[0];
    EXPECT_TRUE(front.WaitTexts.empty());
    EXPECT_TRUE(WorkDirEmpty());
  }
  settings.ReferenceDb.clear();
  EXPECT_EQ(testsupport::ScalarOn("postgres", "SELECT count(*) FROM pg_database WHERE datname = '" +
                                                  canary.Name() + "'"),
            "1");
  EXPECT_EQ(testsupport::ScalarOn("postgres", kUserTables), maintenanceTables);
  EXPECT_EQ(Scalar(kTargetFingerprint), before);
  EXPECT_EQ(Scalar(kTargetRows), rows);
}

// A reference name that holds quotes, a blank, "=", ":" and a backslash reaches every line of the
// reference script quoted: the run recreates exactly that database and completes.
TEST_F(UpdateRunTest, OddReferenceNameIsQuotedThroughout) {
  settings.ReferenceDb = "kt_ref " + std::to_string(getpid()) + " \"q\" it's host=nowhere :v \\x";
  TUpdateRun run(settings, front);
  ASSERT_TRUE(run.Execute()) << ::testing::PrintToString(front.Messages);
  EXPECT_EQ(front.Messages, std::vector<std::string>{"Đã thực hiện xong!"});
  EXPECT_EQ(testsupport::ScalarOn(settings.ReferenceDb, "SELECT current_database()"), settings.ReferenceDb);
  EXPECT_EQ(testsupport::ScalarOn(settings.ReferenceDb, kUserTables), Scalar(kUserTables));
}

// Work files are made afresh for the owner only, whatever the umask, and a symbolic link
// planted in the work folder under a work file's name is replaced, never written through.
TEST_F(UpdateRunTest, WorkFilesAreTheOwnersOnlyAndPlantedLinksAreNotFollowed) {
  const fs::path outside = workDir / "outside";
  fs::create_directories(outside);
  for (const char *name : {"khac.sql", "csche.cmd", "csche2.cmd", "chuan.sql", "func.sql", "qdropfunc.sql"}) {
    std::ofstream(outside / name) << "victim " << name;
    fs::create_symlink(outside / name, workDir / name);
  }
  std::map<std::string, std::set<unsigned>> modes; // work file: the permissions it was seen with
  front.BeforeTask = [&] {
    for (const auto &entry : fs::directory_iterator(workDir))
      if (fs::is_regular_file(entry.symlink_status()))
        modes[entry.path().filename().string()].insert(static_cast<unsigned>(entry.symlink_status().permissions()));
  };
  const mode_t previous = umask(0);
  TUpdateRun run(settings, front);
  const bool completed = run.Execute();
  umask(previous);
  ASSERT_TRUE(completed) << ::testing::PrintToString(front.Messages);

  for (const char *name : {"khac.sql", "csche.cmd", "csche2.cmd", "chuan.sql", "func.sql", "qdropfunc.sql"})
    EXPECT_EQ(testsupport::ReadFile((outside / name).string()), std::string("victim ") + name);
  EXPECT_FALSE(fs::is_symlink(workDir / "khac.sql"));
  EXPECT_EQ(static_cast<unsigned>(fs::status(workDir / "khac.sql").permissions()), 0600u);
  for (const char *name : {"csche.cmd", "csche2.cmd"})
    EXPECT_EQ(modes[name], std::set<unsigned>{0700u}) << name;
  for (const char *name : {"chuan.sql", "chuantbl.sql", "func.sql", "qdelchuan.sql", "qdropfunc.sql"})
    EXPECT_EQ(modes[name], std::set<unsigned>{0600u}) << name;
  EXPECT_TRUE(WorkFilesGone());
}

// The usual account on a managed server: it owns the target and may create databases, but
// is no superuser. "--user NAME" names it; every psql call names its database.
TEST_F(UpdateRunTest, ADatabaseOwnerWhoIsNoSuperuserRunsTheUpdate) {
  testsupport::ScratchRole owner("upd", "CREATEDB");
  {
    testsupport::ScratchDatabase owned("varnok_own");
    owner.Own(owned);
    owner.Exec(owned.Name(), testsupport::ReadFile(SourceFile("app/resources/sample/varnok.sql")));
    settings.TargetDb = owned.Name();
    settings.User = owner.Name();
    settings.Password = owner.Password();
    TUpdateRun run(settings, front);
    EXPECT_TRUE(run.Execute()) << ::testing::PrintToString(front.Messages);
    EXPECT_EQ(front.Messages, std::vector<std::string>{"Đã thực hiện xong!"});
    EXPECT_EQ(testsupport::ScalarOn(owned.Name(), "SELECT count(*) FROM pg_namespace WHERE nspname = 'baocao_ext'"),
              "1");
    EXPECT_EQ(testsupport::ScalarOn(owned.Name(), testsupport::ReadFile(SourceFile("tests/data/check-merge.sql"))),
              "");
    testsupport::ExecOnMaintenance("DROP DATABASE IF EXISTS " + PsqlIdent(settings.ReferenceDb) + " WITH (FORCE)");
  }
}

} // namespace
