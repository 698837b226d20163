// The sample target receives the reference's keys and indexes through the schema stage's
// comparison and apply.

#include "support/TestDb.h"

#include "access/pqDriver.h"
#include "app/SchemaStage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testsupport::ScratchDatabase;

namespace {

// The reference schema without the psql lines that recreate its database.
std::string ReferenceSchema() {
  // The reference schema is read from the source tree, so the test follows the shipped chuan.sql.
  const std::string text =
      testsupport::ReadFile((std::filesystem::path(KELM_SOURCE_DIR) / "app/resources/chuan.sql").string());
  // Everything up to and including the \connect chuan line is dropped. Without that line, or with
  // no line break after it, the whole text is kept.
  const size_t at = text.find("\\connect chuan");
  const size_t next = at == std::string::npos ? std::string::npos : text.find('\n', at);
  return next == std::string::npos ? text : text.substr(next + 1);
}

TEST(SampleTargetKeys, UpdateBringsTheReferenceKeysAndIndexes) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase master("kxm");
  ScratchDatabase target("kxt");
  master.Exec(ReferenceSchema());
  target.Exec(testsupport::ReadFile(
      (std::filesystem::path(KELM_SOURCE_DIR) / "app/resources/sample/varnok.sql").string()));

  vex::TPqConnection masterConnection, targetConnection;
  masterConnection.Settings().ConnectionString = master.ConnInfo();
  targetConnection.Settings().ConnectionString = target.ConnInfo();
  // The comparison uses the update run's own kinds, so the test sees what an update would apply.
  const vex::TChangePlan plan = kelm::CompareSchemas(masterConnection, targetConnection, kelm::UpdateRunKinds(), true);
  std::string script;
  // The script text is gathered only for failure messages.
  for (const std::string &line : plan.Script())
    script += line + "\n";

  ASSERT_NO_THROW(kelm::ApplyScript(targetConnection, plan, 0)) << script;
  // Each constraint name must exist exactly once on the target after the apply.
  for (const char *name : {"dmld_loai_check", "dmxa_ma_huyen_fkey"})
    EXPECT_EQ(target.Scalar(std::string("SELECT count(*) FROM pg_constraint WHERE conname = '") + name + "'"),
              "1")
        << name << "\n" << script;
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_indexes WHERE indexname = 'idx_taisan_ma_dv2'"), "1")
      << script;
}

} // namespace
