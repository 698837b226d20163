// Catalog rows kept in memory: a replay serves the rows a recorded run read, field by
// field, and refuses a run that is not the recorded one.

#include "access/vexConnection_ZEOS.h"
#include "access/vexRecordedRows.h"

#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vex;

namespace {

// Every row of the open QUERY, each field as "NAME=VALUE" or "NAME=null".
std::vector<std::string> RowsOf(TVEXQuery &query) {
  std::vector<std::string> rows;
  for (; !query.Eof(); query.Next()) {
    std::string row;
    for (int i = 0; i < query.FieldCount(); ++i) {
      const TField &field = query.Fields(i);
      const std::optional<std::string_view> text = field.Text();
      row += field.FieldName() + "=" + (text ? std::string(*text) : std::string("null")) + ";";
    }
    rows.push_back(row);
  }
  return rows;
}

// The statements a run reads: a result with NULLs, long values and a repeated column name;
// one with a parameter; one without rows; one read only up to its first row.
const std::string kLong(70000, 'x');

struct TRun {
  std::vector<std::vector<std::string>> Rows;
  std::string FirstOfFour;
};

TRun ReadAll(TVEXCustomConnection &connection) {
  TRun run;
  auto q = connection.CreateQuery(nullptr);
  q->SetForwardOnly(true);
  q->SQL() = {"select g as id, case when g % 2 = 0 then null else repeat('y', g * 50) end as \"Text\",",
              "       g as id, '" + kLong + "' as long_one",
              "  from generate_series(1, 3) g order by g"};
  q->Open();
  run.Rows.push_back(RowsOf(*q));
  q->Close();
  q->SQL() = {"select :p::text || '!' as said"};
  q->ParamByName("p").SetAsString("hello");
  q->Open();
  run.Rows.push_back(RowsOf(*q));
  q->Close();
  q->SQL() = {"select 1 as none where false"};
  q->Open();
  run.Rows.push_back(RowsOf(*q));
  q->Close();
  q->SQL() = {"select g as n from generate_series(1, 4) g order by g"};
  q->Open();
  run.FirstOfFour = q->FieldByName("N").AsString();
  q->Close();
  return run;
}

class RecordedRowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    KELM_REQUIRE_SERVER();
    db = std::make_unique<testsupport::ScratchDatabase>("rec");
    driver.Settings().ConnectionString = db->ConnInfo();
    live.SetConnection(&driver);
  }

  // A recording connection: the live one with every query wrapped.
  class TRecordingConnection : public TVEXConnectionZEOS {
  public:
    explicit TRecordingConnection(TRecordedRows &rows) : fRows(rows) {}
    std::unique_ptr<TVEXQuery> CreateQuery(TComponent *aOwner) override {
      return std::make_unique<TVEXRecordingQuery>(TVEXConnectionZEOS::CreateQuery(aOwner), fRows);
    }

  private:
    TRecordedRows &fRows;
  };

  // Records ReadAll on the database; finished unless FINISH is false.
  std::shared_ptr<TRecordedRows> Record(TRun &run, bool finish = true) {
    auto rows = std::make_shared<TRecordedRows>();
    TRecordingConnection recording(*rows);
    recording.SetConnection(&driver);
    run = ReadAll(recording);
    if (finish)
      rows->Finish();
    return rows;
  }

  std::unique_ptr<testsupport::ScratchDatabase> db;
  TPqConnection driver;
  TVEXConnectionZEOS live;
};

TEST_F(RecordedRowsTest, ReplayReadsWhatTheRecordedRunRead) {
  const TRun direct = ReadAll(live);
  TRun recorded;
  const auto rows = Record(recorded);
  EXPECT_EQ(recorded.Rows, direct.Rows);
  ASSERT_EQ(direct.Rows.size(), 3u);
  EXPECT_EQ(direct.Rows[0].size(), 3u);
  EXPECT_EQ(direct.Rows[1], std::vector<std::string>{"said=hello!;"});

  // Opened again, a replay starts over: each run reads the same.
  TVEXReplayConnection replay(rows);
  for (int time = 0; time < 2; ++time) {
    replay.SetConnected(true);
    const TRun replayed = ReadAll(replay);
    EXPECT_EQ(replayed.Rows, direct.Rows);
    EXPECT_EQ(replayed.FirstOfFour, "1");
    replay.SetConnected(false);
  }

  // Names are matched without regard to case, a repeated one finds its first column.
  replay.SetConnected(true);
  auto q = replay.CreateQuery(nullptr);
  q->SQL() = {"select g as id, case when g % 2 = 0 then null else repeat('y', g * 50) end as \"Text\",",
              "       g as id, '" + kLong + "' as long_one",
              "  from generate_series(1, 3) g order by g"};
  q->Open();
  q->Next();
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), 2);
  EXPECT_TRUE(q->FieldByName("text").IsNull());
  EXPECT_EQ(q->FieldByName("Long_One").AsString(), kLong);
  EXPECT_THROW(q->FieldByName("missing"), EDatabaseError);
}

// Each case runs after the replay has read the first statement of ReadAll.
struct TRefusal {
  const char *Name;
  std::function<void(TVEXQuery &)> Read;
};

TEST_F(RecordedRowsTest, ReplayRefusesARunThatIsNotTheRecordedOne) {
  TRun recorded;
  const auto rows = Record(recorded);
  const std::vector<TRefusal> refusals = {
      {"another statement", [](TVEXQuery &q) { q.SQL() = {"select 2"}; q.Open(); }},
      {"another parameter value",
       [](TVEXQuery &q) {
         q.SQL() = {"select :p::text || '!' as said"};
         q.ParamByName("p").SetAsString("bye");
         q.Open();
       }},
      {"reading past what the recorded run read",
       [](TVEXQuery &q) {
         for (const char *sql : {"select :p::text || '!' as said", "select 1 as none where false"}) {
           q.SQL() = {sql};
           if (q.SQL()[0].find(":p") != std::string::npos)
             q.ParamByName("p").SetAsString("hello");
           q.Open();
           q.Close();
         }
         q.SQL() = {"select g as n from generate_series(1, 4) g order by g"};
         q.Open();
         q.Next();
       }},
  };
  for (const TRefusal &refusal : refusals) {
    TVEXReplayConnection replay(rows);
    replay.SetConnected(true);
    auto q = replay.CreateQuery(nullptr);
    q->SQL() = {"select g as id, case when g % 2 = 0 then null else repeat('y', g * 50) end as \"Text\",",
                "       g as id, '" + kLong + "' as long_one",
                "  from generate_series(1, 3) g order by g"};
    q->Open();
    q->Close();
    EXPECT_THROW(refusal.Read(*q), EDatabaseError) << refusal.Name;
  }

  // Nothing is served of a run that did not end well, nor beyond the recorded run's end.
  TRun unfinished;
  TVEXReplayConnection fromUnfinished(Record(unfinished, false));
  fromUnfinished.SetConnected(true);
  EXPECT_THROW(ReadAll(fromUnfinished), EDatabaseError);
  TVEXReplayConnection replay(rows);
  replay.SetConnected(true);
  ReadAll(replay);
  auto q = replay.CreateQuery(nullptr);
  q->SQL() = {"select 1"};
  EXPECT_THROW(q->Open(), EDatabaseError);
}

} // namespace
