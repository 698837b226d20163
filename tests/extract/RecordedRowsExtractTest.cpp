// A structure built from the catalog rows one read of a database kept is the structure that
// read built: compared with a target it writes the same change script, also when several
// are built from the same rows at the same time on their own threads.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "access/vexRecordedRows.h"
#include "compare/vexKorrin.h"
#include "script/vexPGSQLExec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vex;
using extracttest::ExtractRig;
using testsupport::ScratchDatabase;

namespace fs = std::filesystem;

namespace {

const TCmpObjSetType kUpdateRunKinds{coDomain, coGenerator,  coException, coTable, coView,    coIndex,
                                     coPrimaryKey, coForeignKey, coUnique, coCheck, coDefault, coCtrDefault};

// The script that makes the structure of TARGET like MASTER; FAILURE says what went wrong.
std::string ScriptBetween(TDBStructure &master, TDBStructure &target, TCmpObjSetType kinds, std::string &failure) {
  TPGSQLExec exec;
  TKorrin korrin;
  korrin.SetOnErrorMessage([&](TObject *, const std::string &text) { failure += text; });
  korrin.SetDatabaseType(dbPostgreSQL);
  korrin.SetCompareObjects(kinds);
  korrin.SetDBStructureMaster(&master);
  korrin.SetDBStructureTarget(&target);
  master.Objs()->SetCompareObjects(kinds);
  target.Objs()->SetCompareObjects(kinds);
  korrin.SetSQLExec(&exec);
  korrin.CompareDatabases();
  TStringList lines;
  exec.GetScript(lines, true);
  return JoinLines(lines);
}

// A structure built from ROWS, as the master of a comparison.
struct TReplayedSide {
  explicit TReplayedSide(std::shared_ptr<const TRecordedRows> rows, TCmpObjSetType kinds)
      : connection(std::move(rows)) {
    extractor.SetVEXConnection(&connection);
    extractor.SetDBStructure(&structure);
    extractor.SetExcludeObjsNames({"pg_temp_*", "pg_toast_temp_*"});
    extractor.SetExtractObjects(kinds);
    extractor.SetOnErrorMessage([this](TObject *, const std::string &text) { errors += text; });
  }
  TVEXReplayConnection connection;
  TDBStructure structure;
  TPGDBExtract extractor;
  std::string errors;
};

// Reads TARGET again and compares it with a master built from ROWS.
std::string ReplayedScript(const std::shared_ptr<const TRecordedRows> &rows, const std::string &targetConnInfo,
                           TCmpObjSetType kinds) {
  TReplayedSide master(rows, kinds);
  ExtractRig target(targetConnInfo);
  target.extractor->SetExtractObjects(kinds);
  if (!master.extractor.ExtractDatabase())
    return "build failed: " + master.errors;
  if (!target.Run())
    return "target read failed";
  std::string failure;
  const std::string script = ScriptBetween(master.structure, *target.structure, kinds, failure);
  return failure.empty() ? script : "comparison failed: " + failure;
}

class RecordedRowsExtract : public ::testing::TestWithParam<const char *> {};

TEST_P(RecordedRowsExtract, BuildsTheStructureTheReadBuilt) {
  KELM_REQUIRE_SERVER();
  const fs::path dir = fs::path(KELM_SOURCE_DIR) / "tests" / "fixtures" / "converge" / GetParam();
  const TCmpObjSetType kinds = fs::exists(dir / "all_kinds") ? AllCmpObjTypes : kUpdateRunKinds;
  ScratchDatabase masterDb("rrm"), targetDb("rrt");
  masterDb.Exec(testsupport::ReadFile((dir / "master.sql").string()));
  targetDb.Exec(testsupport::ReadFile((dir / "target.sql").string()));

  auto rows = std::make_shared<TRecordedRows>();
  std::string read;
  {
    ExtractRig master(masterDb.ConnInfo()), target(targetDb.ConnInfo());
    master.extractor->SetRecording(rows.get());
    master.extractor->SetExtractObjects(kinds);
    target.extractor->SetExtractObjects(kinds);
    ASSERT_TRUE(master.Run() && target.Run());
    std::string failure;
    read = ScriptBetween(*master.structure, *target.structure, kinds, failure);
    ASSERT_TRUE(failure.empty()) << failure;
  }
  ASSERT_TRUE(rows->Finished());
  ASSERT_NE(read, "");

  // Two comparisons at the same time, each with a master of its own built from the rows.
  const std::shared_ptr<const TRecordedRows> kept = rows;
  std::string first, second;
  std::thread other([&] { second = ReplayedScript(kept, targetDb.ConnInfo(), kinds); });
  first = ReplayedScript(kept, targetDb.ConnInfo(), kinds);
  other.join();
  EXPECT_EQ(first, read);
  EXPECT_EQ(second, read);
}

// Cases that hold most kinds between them: all of the update run's, routines with their
// bodies, foreign data, privileges, extensions, partitions, triggers and publications.
INSTANTIATE_TEST_SUITE_P(Fixtures, RecordedRowsExtract,
                         ::testing::Values("full_vs_empty", "foreign_data", "privileges", "routine_bodies_exact",
                                           "order_views_through_functions", "extensions_present", "partitions",
                                           "triggers_new", "publications"));

} // namespace
