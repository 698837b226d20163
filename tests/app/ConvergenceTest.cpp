// End-to-end convergence: for each fixture pair (tests/fixtures/converge/<case>/master.sql
// and target.sql) the change plan is made and applied the way the product makes and applies
// it (CompareSchemas, then ApplyScript: one transaction, each record sent alone), and
// afterwards the two databases must be alike:
//   (a) a second comparison gives an empty script;
//   (b) the server's own description of both (schemas, tables with their persistence,
//       storage parameters, partition keys and bounds, inheritance, columns with identity
//       and generation, domains, types, constraints, indexes, sequences, conversions,
//       operators, operator classes and families, collations, casts, extended statistics,
//       publications, replica identities, text search dictionaries and configurations,
//       views, materialized views, rules, routines and triggers) is the same.
// A case whose folder holds "all_kinds" is compared with every kind, not only the update
// run's (functions, triggers, rules, roles, grants, casts and publications among them).
// Where no table of the target was dropped, it holds as many rows as before.
// A case whose folder holds "expected_to_differ" is known not to converge; the file says
// why. Its script must still run; the test then checks that the difference is still there,
// so that a flag left behind after a fix is noticed.

#include "support/TestDb.h"

#include "access/pqDriver.h"
#include "app/SchemaStage.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <filesystem>
#include <sstream>

using namespace vex;
using testsupport::Describe;
using testsupport::ScratchDatabase;

namespace fs = std::filesystem;

namespace {

fs::path CasesDir() { return fs::path(KELM_SOURCE_DIR) / "tests" / "fixtures" / "converge"; }

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(CasesDir()))
    if (entry.is_directory())
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A session on each database of a pair, as the product holds them.
struct Sessions {
  Sessions(const ScratchDatabase &aMaster, const ScratchDatabase &aTarget) {
    master.Settings().ConnectionString = aMaster.ConnInfo();
    target.Settings().ConnectionString = aTarget.ConnInfo();
  }
  TPqConnection master;
  TPqConnection target;
};

// The plan that makes the target like the master, made as the fronts make it (the support
// objects' filter on); FAILURE receives what went wrong.
TChangePlan ChangePlan(Sessions &sessions, TCmpObjSetType kinds, std::string &failure) {
  try {
    return kelm::CompareSchemas(sessions.master, sessions.target, kinds, true);
  } catch (const std::exception &e) {
    failure = e.what();
    return {};
  }
}

std::string ScriptText(const TChangePlan &plan) {
  std::string text;
  for (const std::string &line : plan.Script())
    text += line + "\n";
  return text;
}

bool IsBlankScript(const std::string &script) {
  return std::all_of(script.begin(), script.end(),
                     [](unsigned char c) { return std::isspace(c); });
}

// Applies PLAN to the target with the product's apply; the error when it fails.
std::string Apply(TPqConnection &target, const TChangePlan &plan) {
  try {
    kelm::ApplyScript(target, plan, 0);
    return {};
  } catch (const std::exception &e) {
    return e.what();
  }
}

// The lines of kinds that KINDS compares: the update run's kinds leave privileges,
// policies, row security, comments, aggregates, event triggers, foreign data, casts and
// publications as they are.
std::vector<std::string> Compared(std::vector<std::string> lines, TCmpObjSetType kinds) {
  if (kinds == AllCmpObjTypes)
    return lines;
  std::erase_if(lines, [](const std::string &line) {
    for (const char *kind : {"privilege ", "policy ", "row security ", "comment ", "aggregate ",
                             "event trigger ", "foreign data wrapper ", "server ", "user mapping ",
                             "foreign table ", "cast ", "publication "})
      if (line.rfind(kind, 0) == 0)
        return true;
    return false;
  });
  return lines;
}

std::string Joined(const std::vector<std::string> &lines) {
  std::ostringstream out;
  for (const auto &line : lines)
    out << "  " << line << "\n";
  return out.str();
}

// Lines of A missing in B.
std::vector<std::string> Missing(const std::vector<std::string> &a, const std::vector<std::string> &b) {
  std::vector<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// The rows of each table of the database that holds rows itself (partitions, not their
// partitioned tables), by qualified name.
std::map<std::string, long long> RowCounts(const std::string &connInfo) {
  pqxx::connection c(connInfo);
  pqxx::nontransaction tx(c);
  std::map<std::string, long long> counts;
  for (const auto &row : tx.exec(
           "select format('%I.%I', n.nspname, c.relname),"
           "       (xpath('/row/n/text()', query_to_xml(format('select count(*) as n from only %I.%I',"
           "                                                   n.nspname, c.relname), false, true, '')))[1]::text::bigint"
           "  from pg_class c join pg_namespace n on n.oid = c.relnamespace"
           " where c.relkind = 'r' and n.nspname not in ('pg_catalog', 'information_schema', 'pg_toast')"))
    counts[row[0].as<std::string>()] = row[1].as<long long>();
  return counts;
}

// The rows of all tables of COUNTS.
long long TotalRows(const std::map<std::string, long long> &counts) {
  long long total = 0;
  for (const auto &[table, rows] : counts)
    total += rows;
  return total;
}

class Convergence : public ::testing::TestWithParam<std::string> {};

TEST_P(Convergence, TargetBecomesLikeMaster) {
  KELM_REQUIRE_SERVER();
  const fs::path dir = CasesDir() / GetParam();
  const fs::path flag = dir / "expected_to_differ";
  const bool expectedToDiffer = fs::exists(flag);
  const TCmpObjSetType kinds = fs::exists(dir / "all_kinds") ? AllCmpObjTypes : kelm::UpdateRunKinds();

  ScratchDatabase master("cvm");
  ScratchDatabase target("cvt");
  master.Exec(testsupport::ReadFile((dir / "master.sql").string()));
  target.Exec(testsupport::ReadFile((dir / "target.sql").string()));

  const std::map<std::string, long long> rowsBefore = RowCounts(target.ConnInfo());
  Sessions sessions(master, target);
  std::string failure;
  const TChangePlan plan = ChangePlan(sessions, kinds, failure);
  ASSERT_TRUE(failure.empty()) << failure;
  const std::string script = ScriptText(plan);
  // Every fixture pair differs, so unless the difference is one that is known to go
  // unnoticed, there is something to do.
  if (!expectedToDiffer) {
    ASSERT_FALSE(IsBlankScript(script)) << "no change script for two different databases";
  }
  if (std::getenv("KELM_SHOW_SCRIPTS"))
    std::cerr << "---- " << GetParam() << "\n" << script << "\n";
  const std::string runError = Apply(sessions.target, plan);
  ASSERT_TRUE(runError.empty()) << "the change script failed on the target:\n"
                                << runError << "\nscript:\n" << script;

  // Rows may move between tables (into a partition, out of a table made again), but where
  // no table went, none went with it.
  const std::map<std::string, long long> rowsAfter = RowCounts(target.ConnInfo());
  const bool tablesKept = std::all_of(rowsBefore.begin(), rowsBefore.end(),
                                      [&](const auto &table) { return rowsAfter.count(table.first) != 0; });
  if (tablesKept) {
    EXPECT_EQ(TotalRows(rowsBefore), TotalRows(rowsAfter)) << "rows lost or gained\nscript:\n" << script;
  }

  const std::string again = ScriptText(ChangePlan(sessions, kinds, failure));
  ASSERT_TRUE(failure.empty()) << failure;
  const auto masterLines = Compared(Describe(master), kinds);
  const auto targetLines = Compared(Describe(target), kinds);
  const bool converged = IsBlankScript(again) && masterLines == targetLines;

  if (expectedToDiffer) {
    EXPECT_FALSE(converged) << GetParam() << " now converges: remove its expected_to_differ flag ("
                            << testsupport::ReadFile(flag.string()) << ")";
    return;
  }
  EXPECT_TRUE(IsBlankScript(again)) << "a second comparison still finds differences:\n"
                                    << again << "\nfirst script:\n" << script;
  EXPECT_EQ(masterLines, targetLines)
      << "only in master:\n" << Joined(Missing(masterLines, targetLines))
      << "only in target:\n" << Joined(Missing(targetLines, masterLines)) << "script:\n" << script;
}

// The update run compares fewer kinds. On a pair made for every kind, its script must not
// touch the kinds it does not compare: no privileges, policies, row security, comments,
// aggregates, event triggers, foreign data, casts or publications.
TEST_P(Convergence, UpdateRunLeavesOtherKindsAlone) {
  KELM_REQUIRE_SERVER();
  const fs::path dir = CasesDir() / GetParam();
  if (!fs::exists(dir / "all_kinds"))
    GTEST_SKIP() << "a pair for the update run's kinds";
  ScratchDatabase master("cvm");
  ScratchDatabase target("cvt");
  master.Exec(testsupport::ReadFile((dir / "master.sql").string()));
  target.Exec(testsupport::ReadFile((dir / "target.sql").string()));

  Sessions sessions(master, target);
  std::string failure;
  const std::string script = ScriptText(ChangePlan(sessions, kelm::UpdateRunKinds(), failure));
  ASSERT_TRUE(failure.empty()) << failure;
  for (const char *word : {"GRANT ", "REVOKE ", "POLICY ", "ROW LEVEL SECURITY", "COMMENT ON ",
                           "AGGREGATE ", "EVENT TRIGGER ", "FOREIGN DATA WRAPPER ", "SERVER ", "USER MAPPING ",
                           "FOREIGN TABLE ", "CREATE CAST ", "DROP CAST ", " PUBLICATION "})
    EXPECT_EQ(script.find(word), std::string::npos) << word << "in the update run's script:\n" << script;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Convergence, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
