/*
 * Tests how TKorrin drives a comparison: the order of its step methods, its progress log, how the
 * compare-object selection trims steps, and how missing structures, missing extractors and a
 * failing step reach the error callback. RecordingKorrin overrides each step to record only its
 * name, so what is checked is the sequencing and logging in CompareDatabases itself. The fixture
 * assigns both structures, an executor and the log and error callbacks; each test then unsets
 * parts or changes the selection before running CompareDatabases, ExtractDatabases or
 * ExtractAndCompareDatabases.
 */
#include "CompareFixture.h"

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;

// Records which step functions run, in order.
class RecordingKorrin : public TKorrin {
public:
  // Names of the overridden steps in call order; a step called twice appears twice.
  Lines calls;

protected:
  void CreateOperators() override { calls.push_back("CreateOperators"); }
  void CreateOperatorClasses() override { calls.push_back("CreateOperatorClasses"); }
  void DropKeys() override { calls.push_back("DropKeys"); }
  void DeclareFunctions() override { calls.push_back("DeclareFunctions"); }
  void EmptyTriggers() override { calls.push_back("EmptyTriggers"); }
  void DropProcedures() override { calls.push_back("DropProcedures"); }
  void DropTriggers() override { calls.push_back("DropTriggers"); }
  void DropIndexes() override { calls.push_back("DropIndexes"); }
  void DropViews() override { calls.push_back("DropViews"); }
  void AlterFunctions() override { calls.push_back("AlterFunctions"); }
  void DropFunctions() override { calls.push_back("DropFunctions"); }
  void CreateProcedures() override { calls.push_back("CreateProcedures"); }
  // The name is recorded before the throw, so a failing pass still shows in calls.
  void CreateViews() override {
    calls.push_back("CreateViews");
    if (failViews)
      throw std::runtime_error("view failed");
  }
  void AlterViews() override { calls.push_back("AlterViews"); }
  void CreateRules() override { calls.push_back("CreateRules"); }
  void CreateIndexes() override { calls.push_back("CreateIndexes"); }
  void AlterIndexes() override { calls.push_back("AlterIndexes"); }
  void CreateGenerators() override { calls.push_back("CreateGenerators"); }
  // The flag tells the two key passes apart in the recorded order.
  void CreateKeys(bool aDefaults) override {
    calls.push_back(aDefaults ? "CreateKeys(defaults)" : "CreateKeys");
  }
  void RestoreProcedures() override { calls.push_back("RestoreProcedures"); }
  void AlterProcedures() override { calls.push_back("AlterProcedures"); }
  void CreateTriggers() override { calls.push_back("CreateTriggers"); }
  void AlterTriggers() override { calls.push_back("AlterTriggers"); }
  void AlterGenerators() override { calls.push_back("AlterGenerators"); }
  void DropGenerators() override { calls.push_back("DropGenerators"); }
  void CreateRoles() override { calls.push_back("CreateRoles"); }
  void DropOperatorClasses() override { calls.push_back("DropOperatorClasses"); }
  void DropOperators() override { calls.push_back("DropOperators"); }
  void AlterRules() override { calls.push_back("AlterRules"); }
  void DropRules() override { calls.push_back("DropRules"); }
  void RevokeGrants() override { calls.push_back("RevokeGrants"); }
  void CreateGrants() override { calls.push_back("CreateGrants"); }
  void DropRoles() override { calls.push_back("DropRoles"); }

public:
  // When set, every CreateViews call throws after recording.
  bool failViews = false;
};

// Structures and Korrin are all set to PostgreSQL; log and errors gather one entry per callback
// call.
class KorrinTest : public ::testing::Test {
protected:
  KorrinTest() {
    korrin.SetName("Korrin1");
    for (TDBStructure *s : {&master, &target})
      s->SetDatabaseType(dbPostgreSQL);
    korrin.SetDatabaseType(dbPostgreSQL);
    korrin.SetDBStructureMaster(&master);
    korrin.SetDBStructureTarget(&target);
    korrin.SetSQLExec(&exec);
    korrin.SetOnLogNextLine([this](TObject *, const std::string &l) { log.push_back(l); });
    korrin.SetOnErrorMessage([this](TObject *, const std::string &e) { errors.push_back(e); });
  }

  TDBStructure master, target;
  TPGSQLExec exec;
  RecordingKorrin korrin;
  Lines log, errors;
};

// With the default selection every step runs. CreateKeys and CreateViews each run twice: the plain
// key pass follows CreateGenerators, and the defaults pass follows RestoreProcedures.
TEST_F(KorrinTest, AllKindsRunEveryStepInItsOrder) {
  korrin.CompareDatabases();
  EXPECT_EQ(korrin.calls,
            (Lines{"CreateOperators", "CreateOperatorClasses", "DropKeys", "DeclareFunctions",
                   "EmptyTriggers", "DropProcedures", "DropTriggers", "DropIndexes", "DropViews",
                   "AlterFunctions", "DropFunctions", "CreateProcedures", "CreateViews",
                   "AlterViews", "CreateRules", "CreateIndexes", "AlterIndexes",
                   "CreateGenerators", "CreateKeys", "RestoreProcedures", "CreateKeys(defaults)",
                   "CreateTriggers", "CreateViews", "AlterTriggers", "AlterGenerators",
                   "DropGenerators", "AlterProcedures", "CreateRoles", "DropOperatorClasses",
                   "DropOperators", "AlterRules", "DropRules", "RevokeGrants", "CreateGrants",
                   "DropRoles"}));
  // Some steps share a progress text and some log none, so the log has fewer entries than calls.
  EXPECT_EQ(log,
            (Lines{"Đang đồng bộ databases...", "Đang kiểm tra tables...",
                   "Đang kiểm tra Keys cần xóa...", "Đang kiểm tra DoMain cần xóa...",
                   "Đang kiểm tra Functions cần xóa...", "Đang kiểm tra Trigger cần xóa...",
                   "Đang kiểm tra Procedure cần xóa...", "Đang kiểm tra Trigger cần xóa...",
                   "Đang kiểm tra index cần xóa...", "Đang kiểm tra view cần xóa...",
                   "Đang kiểm tra function cần sửa...", "Đang kiểm tra Domain cần sửa...",
                   "Đang kiểm tra table cần tạo mới...", "Đang kiểm tra field cần tạo mới...",
                   "Đang kiểm tra field cần xóa...", "Đang kiểm tra Procedure cần tạo mới...",
                   "Đang kiểm tra View cần tạo mới...", "Đang kiểm tra View cần sửa...",
                   "Đang kiểm tra Index cần tạo mới...", "Đang kiểm tra Index cần sửa...",
                   "Đang kiểm tra Key cần tạo mới...", "Đang kiểm tra Key cần tạo mới...",
                   "Đang kiểm tra Trigger cần tạo mới...", "Đang kiểm tra view cần tạo mới...",
                   "Đang kiểm tra trigger cần sửa...", "Đang kiểm tra Procedure cần sửa...",
                   "Đang kiểm tra table...", "Đang kiểm tra quyền..."}));
}

TEST_F(KorrinTest, DialogSelectionLogsItsSteps) {
  // Functions, procedures, triggers, roles and grants are not selected, so their log lines
  // disappear while those for tables, keys, indexes and views stay.
  korrin.SetCompareObjects({coDomain, coGenerator, coException, coTable, coView, coIndex,
                            coPrimaryKey, coForeignKey, coUnique, coCheck, coDefault,
                            coCtrDefault});
  korrin.CompareDatabases();
  EXPECT_EQ(log,
            (Lines{"Đang đồng bộ databases...", "Đang kiểm tra tables...",
                   "Đang kiểm tra Keys cần xóa...", "Đang kiểm tra DoMain cần xóa...",
                   "Đang kiểm tra index cần xóa...", "Đang kiểm tra view cần xóa...",
                   "Đang kiểm tra Domain cần sửa...", "Đang kiểm tra table cần tạo mới...",
                   "Đang kiểm tra field cần tạo mới...", "Đang kiểm tra field cần xóa...",
                   "Đang kiểm tra View cần tạo mới...", "Đang kiểm tra View cần sửa...",
                   "Đang kiểm tra Index cần tạo mới...", "Đang kiểm tra Index cần sửa...",
                   "Đang kiểm tra Key cần tạo mới...", "Đang kiểm tra view cần tạo mới...",
                   "Đang kiểm tra table...", "Đang kiểm tra quyền..."}));
}

// With an empty selection only the operator, operator-class and rule steps run, and the log keeps
// just its opening, table and privilege lines.
TEST_F(KorrinTest, NothingSelectedLeavesTheAlwaysSteps) {
  korrin.SetCompareObjects({});
  korrin.CompareDatabases();
  EXPECT_EQ(korrin.calls, (Lines{"CreateOperators", "CreateOperatorClasses",
                                 "DropOperatorClasses", "DropOperators", "AlterRules",
                                 "DropRules"}));
  EXPECT_EQ(log, (Lines{"Đang đồng bộ databases...", "Đang kiểm tra tables...",
                        "Đang kiểm tra quyền..."}));
}

// The first CreateViews failure reaches the error callback once and the run goes on to AlterViews;
// the exception from the later CreateViews call still leaves CompareDatabases.
TEST_F(KorrinTest, FailingFirstViewPassIsReportedAndTheRunGoesOn) {
  korrin.failViews = true;
  EXPECT_THROW(korrin.CompareDatabases(), std::runtime_error); // the second pass is not guarded
  EXPECT_EQ(errors, Lines{"view failed"});
  EXPECT_NE(std::find(korrin.calls.begin(), korrin.calls.end(), "AlterViews"),
            korrin.calls.end());
}

// A statement added beforehand shows the script is kept, not cleared. With no target no step runs,
// nothing is logged, and the message manager is left in its error state.
TEST_F(KorrinTest, MissingTargetIsReportedAndTheScriptLeftAlone) {
  exec.Add("SELECT 1", stStatement, "", dboUnknown, odbUnknown, "");
  korrin.SetDBStructureTarget(nullptr);
  korrin.CompareDatabases();
  EXPECT_EQ(errors, Lines{"TKorrin(Korrin1): property DBStructureTarget not assigned."});
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(korrin.calls.empty());
  ASSERT_EQ(exec.StatementsCount(), 1);
  EXPECT_EQ(exec.GetStatement(0)->TextString(), "SELECT 1");
  EXPECT_TRUE(korrin.MsgManager()->IsErr());
}

// The message names the unassigned property and the Korrin's name.
TEST_F(KorrinTest, MissingMasterIsReported) {
  korrin.SetDBStructureMaster(nullptr);
  korrin.CompareDatabases();
  EXPECT_EQ(errors, Lines{"TKorrin(Korrin1): property DBStructureMaster not assigned."});
}

// The extractors are plain TCustomExtract objects. The events show the target is extracted before
// the master and that the compare events follow all extraction events.
TEST_F(KorrinTest, ExtractAndCompareFiresEventsInOrder) {
  TCustomExtract masterExtractor, targetExtractor;
  korrin.SetExtractorMaster(&masterExtractor);
  korrin.SetExtractorTarget(&targetExtractor);
  Lines events;
  // Each call returns a handler that appends its name; events is captured by reference and lives
  // for the whole test.
  auto record = [&](const char *name) { return [&events, name](TObject *) { events.push_back(name); }; };
  korrin.OnBeforeExtract = record("BeforeExtract");
  korrin.OnBeforeExtractTarget = record("BeforeExtractTarget");
  korrin.OnAfterExtractTarget = record("AfterExtractTarget");
  korrin.OnBeforeExtractMaster = record("BeforeExtractMaster");
  korrin.OnAfterExtractMaster = record("AfterExtractMaster");
  korrin.OnAfterExtract = record("AfterExtract");
  korrin.OnBeforeCompare = record("BeforeCompare");
  korrin.OnAfterCompare = record("AfterCompare");
  korrin.ExtractAndCompareDatabases();
  EXPECT_EQ(events, (Lines{"BeforeExtract", "BeforeExtractTarget", "AfterExtractTarget",
                           "BeforeExtractMaster", "AfterExtractMaster", "AfterExtract",
                           "BeforeCompare", "AfterCompare"}));
  EXPECT_TRUE(errors.empty());
}

// The target's extractor and structure are both missing, and each gets its own message in that
// order; none appears for the master extractor, and ExtractDatabases returns false.
TEST_F(KorrinTest, ExtractWithoutExtractorsReportsEachMissingPart) {
  korrin.SetDBStructureTarget(nullptr);
  EXPECT_FALSE(korrin.ExtractDatabases());
  EXPECT_EQ(errors, (Lines{"TKorrin(Korrin1): property ExtractorTarget not assigned.",
                           "TKorrin(Korrin1): property DBStructureTarget not assigned."}));
}

// With no executor assigned, ActiveSQLExec still yields one after the run, and it holds statements
// for the table that only master has.
TEST_F(KorrinTest, InternalExecutorWhenNoneIsAssigned) {
  korrin.SetSQLExec(nullptr);
  auto table = std::make_unique<TTblData>(master.Objs());
  table->SetSchema("public");
  table->SetObjName("t");
  master.Objs()->AddObj(std::move(table));
  korrin.CompareDatabases();
  ASSERT_NE(korrin.ActiveSQLExec(), nullptr);
  EXPECT_GT(korrin.ActiveSQLExec()->StatementsCount(), 0);
}

// Ten thousand tables of twenty columns each on both sides: pairing goes by key, so the
// comparison finishes and finds nothing to do.
TEST_F(KorrinTest, LargeIdenticalStructuresGiveAnEmptyScript) {
  for (TDBStructure *s : {&master, &target}) {
    for (int t = 0; t < 10000; ++t) {
      auto table = std::make_unique<TTblData>(s->Objs());
      table->SetSchema("public");
      table->SetObjName("t" + std::to_string(t));
      for (int c = 0; c < 20; ++c) {
        auto fld = std::make_unique<TFldData>(s->Objs());
        fld->SetObjName("c" + std::to_string(c));
        // Alternating types give varied columns, built the same way on both sides so every pair
        // matches.
        fld->FieldType = c % 2 ? iftInteger : iftVarchar;
        fld->CharLength = 40;
        table->AddField(std::move(fld));
      }
      s->Objs()->AddObj(std::move(table));
    }
  }
  korrin.CompareDatabases();
  // The assigned executor receives no statements.
  EXPECT_EQ(exec.StatementsCount(), 0);
}

} // namespace
} // namespace comparetest
