// The online form of a change plan: which records become which steps, in which phase and
// under which lock, and the identifier reading it rests on.

#include "script/vexOnlinePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vex;

namespace {

// systemName is the name the server gives a constraint that the SQL leaves unnamed. In that case
// the record's Object holds only the schema and a dot.
TPlanStatement Record(std::string sql, TDbObject kind, TDbOperation operation, std::string object,
                      std::string systemName = {}) {
  TPlanStatement st;
  st.SystemName = std::move(systemName);
  st.Sql = std::move(sql);
  st.ObjType = kind;
  st.Operation = operation;
  st.Object = std::move(object);
  return st;
}

// Each step as "T|O <lock>: <sql>" (T: in a transaction, O: alone), in order.
std::vector<std::string> Steps(const TOnlinePlan &plan) {
  std::vector<std::string> lines;
  for (const TOnlinePhase &phase : plan.Phases)
    for (const TOnlineStep &step : phase.Steps)
      lines.push_back(std::string(phase.Transaction ? "T " : "O ") + LockClassName(step.Lock) + ": " + step.Sql);
  return lines;
}

struct FormCase {
  const char *name;
  TPlanStatement record;
  std::vector<std::string> steps;
};

class OnlineFormTest : public testing::TestWithParam<FormCase> {};

// Each case is a one-record plan, so only that record's own online form decides its steps.
TEST_P(OnlineFormTest, BecomesItsSteps) {
  TChangePlan plan;
  plan.Statements.push_back(GetParam().record);
  EXPECT_EQ(Steps(MakeOnlinePlan(plan)), GetParam().steps);
}

// Indexes are built and dropped CONCURRENTLY, each alone, except on a partitioned table (ON ONLY),
// which stays plain. Foreign keys and checks are added NOT VALID, then validated alone; one
// already NOT VALID, or unnamed without a server name, stays plain. SET NOT NULL is wrapped in a
// helper check named <column>_kelm_not_null that is validated first and dropped after. Unique and
// primary keys get a concurrent index, then USING INDEX, keeping clauses such as DEFERRABLE; index
// options keep the form plain.
INSTANTIATE_TEST_SUITE_P(
    Records, OnlineFormTest,
    testing::Values(
        FormCase{"Index",
                 Record("CREATE INDEX t_a_idx ON public.t USING btree (a)", dboIndex, odbCreate, "public.t_a_idx"),
                 {"O SHARE UPDATE EXCLUSIVE: CREATE INDEX CONCURRENTLY t_a_idx ON public.t USING btree (a)"}},
        FormCase{"UniqueIndexQuoted",
                 Record("CREATE UNIQUE INDEX \"Odd \"\"ix\" ON \"S\".\"T\" USING btree (lower(b))", dboExprIndex,
                        odbCreate, "S.Odd \"ix"),
                 {"O SHARE UPDATE EXCLUSIVE: CREATE UNIQUE INDEX CONCURRENTLY \"Odd \"\"ix\" ON \"S\".\"T\" USING "
                  "btree (lower(b))"}},
        FormCase{"PartitionedIndexStaysPlain",
                 Record("CREATE INDEX p_a_idx ON ONLY public.p USING btree (a)", dboIndex, odbCreate, "public.p_a_idx"),
                 {"T SHARE: CREATE INDEX p_a_idx ON ONLY public.p USING btree (a)"}},
        FormCase{"IndexDrop", Record("DROP INDEX public.t_a_idx", dboIndex, odbDrop, "public.t_a_idx"),
                 {"O SHARE UPDATE EXCLUSIVE: DROP INDEX CONCURRENTLY public.t_a_idx"}},
        FormCase{"ForeignKey",
                 Record("ALTER TABLE public.t ADD CONSTRAINT t_p_fkey FOREIGN KEY (p) REFERENCES public.p(id)", dboFKey,
                        odbCreate, "public.t_p_fkey"),
                 {"T SHARE ROW EXCLUSIVE: ALTER TABLE public.t ADD CONSTRAINT t_p_fkey FOREIGN KEY (p) REFERENCES "
                  "public.p(id) NOT VALID",
                  "O SHARE UPDATE EXCLUSIVE: ALTER TABLE public.t VALIDATE CONSTRAINT t_p_fkey"}},
        FormCase{"ForeignKeyTheServerNames",
                 Record("ALTER TABLE public.t ADD FOREIGN KEY (p) REFERENCES public.p(id)", dboFKey, odbCreate,
                        "public.", "t_p_fkey"),
                 {"T SHARE ROW EXCLUSIVE: ALTER TABLE public.t ADD CONSTRAINT t_p_fkey FOREIGN KEY (p) REFERENCES "
                  "public.p(id) NOT VALID",
                  "O SHARE UPDATE EXCLUSIVE: ALTER TABLE public.t VALIDATE CONSTRAINT t_p_fkey"}},
        FormCase{"UnnamedWithoutItsServerNameStaysPlain",
                 Record("ALTER TABLE public.t ADD CHECK ((a > 0))", dboCheck, odbCreate, "public."),
                 {"T ACCESS EXCLUSIVE: ALTER TABLE public.t ADD CHECK ((a > 0))"}},
        FormCase{"Check",
                 Record("ALTER TABLE public.t ADD CONSTRAINT \"Pos\" CHECK ((a > 0))", dboCheck, odbCreate,
                        "public.Pos"),
                 {"T ACCESS EXCLUSIVE: ALTER TABLE public.t ADD CONSTRAINT \"Pos\" CHECK ((a > 0)) NOT VALID",
                  "O SHARE UPDATE EXCLUSIVE: ALTER TABLE public.t VALIDATE CONSTRAINT \"Pos\""}},
        FormCase{"CheckMeantNotValidStaysAsItIs",
                 Record("ALTER TABLE public.t ADD CONSTRAINT pos CHECK ((a > 0)) NOT VALID", dboCheck, odbCreate,
                        "public.pos"),
                 {"T ACCESS EXCLUSIVE: ALTER TABLE public.t ADD CONSTRAINT pos CHECK ((a > 0)) NOT VALID"}},
        FormCase{"NotNull",
                 Record("ALTER TABLE public.t ALTER COLUMN \"A\" SET NOT NULL", dboField, odbAlter, "public.t.A"),
                 {"T ACCESS EXCLUSIVE: ALTER TABLE public.t ADD CONSTRAINT \"A_kelm_not_null\" CHECK (\"A\" IS NOT "
                  "NULL) NOT VALID",
                  "O SHARE UPDATE EXCLUSIVE: ALTER TABLE public.t VALIDATE CONSTRAINT \"A_kelm_not_null\"",
                  "T ACCESS EXCLUSIVE: ALTER TABLE public.t ALTER COLUMN \"A\" SET NOT NULL",
                  "T ACCESS EXCLUSIVE: ALTER TABLE public.t DROP CONSTRAINT \"A_kelm_not_null\""}},
        FormCase{"OtherColumnChangeStaysPlain",
                 Record("ALTER TABLE public.t ALTER COLUMN a DROP NOT NULL", dboField, odbAlter, "public.t.a"),
                 {"T ACCESS EXCLUSIVE: ALTER TABLE public.t ALTER COLUMN a DROP NOT NULL"}},
        FormCase{"Unique",
                 Record("ALTER TABLE public.t ADD CONSTRAINT t_a_b_key UNIQUE (a, \"B\")", dboUnique, odbCreate,
                        "public.t_a_b_key"),
                 {"O SHARE UPDATE EXCLUSIVE: CREATE UNIQUE INDEX CONCURRENTLY t_a_b_key ON public.t (a, \"B\")",
                  "T ACCESS EXCLUSIVE: ALTER TABLE public.t ADD CONSTRAINT t_a_b_key UNIQUE USING INDEX t_a_b_key"}},
        FormCase{"DeferrablePrimaryKey",
                 Record("ALTER TABLE public.t ADD CONSTRAINT t_pkey PRIMARY KEY (id)\r\nDEFERRABLE", dboPKey,
                        odbCreate, "public.t_pkey"),
                 {"O SHARE UPDATE EXCLUSIVE: CREATE UNIQUE INDEX CONCURRENTLY t_pkey ON public.t (id)",
                  "T ACCESS EXCLUSIVE: ALTER TABLE public.t ADD CONSTRAINT t_pkey PRIMARY KEY USING INDEX "
                  "t_pkey\r\nDEFERRABLE"}},
        FormCase{"UniqueWithOptionsStaysPlain",
                 Record("ALTER TABLE public.t ADD CONSTRAINT k UNIQUE (a) USING INDEX TABLESPACE fast", dboUnique,
                        odbCreate, "public.k"),
                 {"T ACCESS EXCLUSIVE: ALTER TABLE public.t ADD CONSTRAINT k UNIQUE (a) USING INDEX TABLESPACE "
                  "fast"}}),
    [](const testing::TestParamInfo<FormCase> &info) { return std::string(info.param.name); });

// Quick statements between slow steps share a transaction; each slow step stands alone;
// the order of the plan holds.
TEST(OnlinePlan, QuickRunsShareATransactionBetweenSlowSteps) {
  TChangePlan plan;
  plan.Statements = {
      Record("CREATE TABLE public.n (id integer)", dboTable, odbCreate, "public.n"),
      Record("ALTER TABLE public.t ADD b integer", dboField, odbCreate, "public.t.b"),
      Record("CREATE INDEX t_b_idx ON public.t USING btree (b)", dboIndex, odbCreate, "public.t_b_idx"),
      Record("GRANT SELECT ON public.n TO PUBLIC", dboGrant, odbCreate, "public.n"),
  };
  const TOnlinePlan online = MakeOnlinePlan(plan);
  // The two quick statements share phase 0 in a transaction, the index build stands alone in phase
  // 1, and the grant opens a new phase 2. Statement numbers count from 1, so the index is
  // statement 3.
  ASSERT_EQ(online.Phases.size(), 3u);
  EXPECT_TRUE(online.Phases[0].Transaction);
  EXPECT_EQ(online.Phases[0].Steps.size(), 2u);
  EXPECT_FALSE(online.Phases[1].Transaction);
  EXPECT_EQ(online.Phases[1].Steps.front().BuiltIndex, "public.t_b_idx");
  EXPECT_EQ(online.Phases[1].Steps.front().Statement, 3);
  EXPECT_EQ(online.Phases[2].Steps.front().Statement, 4);
  // StepCount adds up the steps of all phases: 2 + 1 + 1 = 4.
  EXPECT_EQ(online.StepCount(), 4);
}

TEST(OnlinePlan, StepsAreNamedByStatementObjectAndForm) {
  TChangePlan plan;
  // The SQL leaves the key unnamed, so the server's name t_pkey is used. The key becomes two
  // steps: the index build and then the key itself.
  plan.Statements = {Record("ALTER TABLE public.t ADD PRIMARY KEY (id)", dboPKey, odbCreate, "public.", "t_pkey")};
  const TOnlinePlan online = MakeOnlinePlan(plan);
  ASSERT_EQ(online.StepCount(), 2);
  // The step is named from its position and the total, the statement number counted from 1, the
  // object kind and what the step does.
  EXPECT_EQ(OnlineStepName(online.Phases[1].Steps.front(), 2, 2),
            "step 2 of 2 (statement 1, primary_key public.t_pkey: add the key using its index)");
  // Each line adds the phase number counted from 1, "(alone)" for a phase outside a transaction,
  // and the lock in brackets.
  EXPECT_EQ(OnlinePlanLines(online).front(), "phase 1 (alone) step 1 of 2 (statement 1, primary_key public.t_pkey: "
                                             "build the key's index concurrently) [SHARE UPDATE EXCLUSIVE]");
}

// A replaced index: the new one is built under a name of its own while the old one serves,
// then the old one goes and the new one takes its name.
TEST(OnlinePlan, AReplacedIndexIsBuiltBeforeTheOldOneGoes) {
  TChangePlan plan;
  plan.Statements = {
      Record("DROP INDEX public.t_a_idx", dboIndex, odbDrop, "public.t_a_idx"),
      Record("CREATE INDEX t_a_idx ON public.t USING btree (a, b)", dboIndex, odbCreate, "public.t_a_idx"),
  };
  const TOnlinePlan online = MakeOnlinePlan(plan);
  // The drop and the create of the same name become three steps. The new index is built with a
  // _kelm_new suffix while the old one still serves, then the old one is dropped with IF EXISTS,
  // and finally the new one is renamed inside a transaction.
  EXPECT_EQ(Steps(online), (std::vector<std::string>{
                               "O SHARE UPDATE EXCLUSIVE: CREATE INDEX CONCURRENTLY t_a_idx_kelm_new ON public.t "
                               "USING btree (a, b)",
                               "O SHARE UPDATE EXCLUSIVE: DROP INDEX CONCURRENTLY IF EXISTS public.t_a_idx",
                               "T SHARE UPDATE EXCLUSIVE: ALTER INDEX public.t_a_idx_kelm_new RENAME TO t_a_idx",
                           }));
  // BuiltIndex gives the temporary name with its schema.
  EXPECT_EQ(online.Phases[0].Steps.front().BuiltIndex, "public.t_a_idx_kelm_new");
}

TEST(OnlinePlan, RewritesAreListedByStatement) {
  TChangePlan plan;
  plan.Statements = {Record("ALTER TABLE public.t ADD b integer", dboField, odbCreate, "public.t.b"),
                     Record("ALTER TABLE public.t ALTER COLUMN a TYPE bigint", dboField, odbAlter, "public.t.a")};
  plan.Statements[1].Hazards.push_back({THazardKind::Rewrite, "public.t", "rewrites the table"});
  // Rewrites lists the statement numbers, counted from 1, of the records that carry a Rewrite
  // hazard. Here that is the second record only.
  EXPECT_EQ(MakeOnlinePlan(plan).Rewrites, std::vector<int>{2});
}

TEST(OnlinePlan, IdentifierChainsReadAsTheServerReadsThem) {
  struct Case {
    std::string text;
    bool read;
    std::vector<std::string> names;
    size_t end;
  };
  // Unquoted names fold to lower case and may hold $ and digits. Quoted names keep their case and
  // dots, and a doubled quote becomes one. pos ends just past the chain, for example 8 after
  // "public.t". A space after a dot, an unclosed quote or a leading parenthesis makes the read
  // fail, and pos goes back to 0.
  const std::vector<Case> cases = {
      {"public.t ADD", true, {"public", "t"}, 8},
      {"\"My \"\"S\"\"\".\"T.x\" rest", true, {"My \"S\"", "T.x"}, 16},
      {"Mixed_Case$1(", true, {"mixed_case$1"}, 12},
      {"public. t", false, {}, 0},
      {"\"open", false, {}, 0},
      {"(a)", false, {}, 0},
  };
  for (const Case &c : cases) {
    size_t pos = 0;
    TIdentChain chain;
    EXPECT_EQ(ReadIdentChain(c.text, pos, chain), c.read) << c.text;
    if (c.read) {
      EXPECT_EQ(chain.Names, c.names) << c.text;
    }
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

TEST(OnlinePlan, ServerNamesAreCutWithinTheirLimitAndQuoted) {
  // A name that needs no quoting passes as it is, while one with upper case is quoted.
  EXPECT_EQ(QuotedServerName("a_kelm_not_null"), "a_kelm_not_null");
  EXPECT_EQ(QuotedServerName("A"), "\"A\"");
  // Names are cut to 63 bytes, the PostgreSQL identifier limit.
  EXPECT_EQ(QuotedServerName(std::string(70, 'x')), std::string(63, 'x'));
  // 62 bytes, then a two-byte character that would cross the limit: it goes whole.
  EXPECT_EQ(QuotedServerName(std::string(62, 'x') + "\xC3\xA9" + "y"), std::string(62, 'x'));
}

} // namespace
