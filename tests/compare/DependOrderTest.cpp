// The dependency sort of a change script's statements and its loop repair.

#include "compare/vexDependOrder.h"

#include "schema/vexStatement.h"
#include "script/vexPGSQLExec.h"

#include <gtest/gtest.h>

using namespace vex;

namespace {

// Statements of one kind and step each, named by their position: enough for the sort
// itself, whose loops the cases below keep to soft edges.
std::vector<TOrderNode> Plain(int count) {
  std::vector<TOrderNode> nodes(count);
  for (int i = 0; i < count; ++i)
    nodes[i].Name = "s" + std::to_string(i);
  return nodes;
}

struct SortCase {
  const char *name;
  int count;
  std::vector<TOrderEdge> edges;
  std::vector<int> order;
  std::vector<std::pair<int, int>> broken; // Before, After of each edge given up
};

class SortStatementsTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortStatementsTest, GivesTheStableOrderAndRepairsLoops) {
  const SortCase &c = GetParam();
  const TOrderResult result = SortStatements(Plain(c.count), c.edges);
  EXPECT_EQ(result.Order, c.order);
  std::vector<std::pair<int, int>> broken;
  for (const TOrderResult::TRepaired &r : result.Repaired)
    broken.emplace_back(r.Edge.Before, r.Edge.After);
  EXPECT_EQ(broken, c.broken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortStatementsTest,
    ::testing::Values(
        // No edges, or only edges the frame keeps already: the frame stays as it is.
        SortCase{"no_edges", 4, {}, {0, 1, 2, 3}, {}},
        SortCase{"frame_respects_graph", 4, {{0, 2}, {1, 3}, {2, 3}}, {0, 1, 2, 3}, {}},
        // A drop of a key written before the drop of the foreign key that uses it: the key
        // waits, everything else keeps its place.
        SortCase{"dependant_first", 4, {{2, 1}}, {0, 2, 1, 3}, {}},
        // A chain against the frame is reversed.
        SortCase{"reversed_chain", 3, {{2, 1}, {1, 0}}, {2, 1, 0}, {}},
        // Duplicate edges count once.
        SortCase{"duplicate_edges", 2, {{1, 0}, {1, 0, true}}, {1, 0}, {}},
        // A view and a PL/pgSQL function that name each other: the link of the body gives
        // way, whatever the frame says.
        SortCase{"unchecked_body_breaks_loop", 2, {{1, 0, true}, {0, 1}}, {0, 1}, {{1, 0}}},
        SortCase{"unchecked_body_breaks_loop_2", 2, {{0, 1, true}, {1, 0}}, {1, 0}, {{0, 1}}},
        // Two views through two functions: both bodies' links are soft, one is enough.
        SortCase{"two_views_through_functions",
                 4,
                 {{1, 0}, {2, 1, true}, {3, 2}, {0, 3, true}},
                 {3, 2, 1, 0},
                 {{0, 3}}},
        // A self edge is no loop.
        SortCase{"self_edge", 2, {{1, 1}}, {0, 1}, {}}),
    [](const ::testing::TestParamInfo<SortCase> &info) { return std::string(info.param.name); });

// The steps are the priorities: of two free statements the one of the earlier step goes
// first, whatever their positions; within a step the position decides.
TEST(SortStatementsTest, StepsArePriorities) {
  std::vector<TOrderNode> nodes = Plain(4);
  nodes[0].Step = 3;
  nodes[1].Step = 1;
  nodes[2].Step = 2;
  nodes[3].Step = 1;
  EXPECT_EQ(SortStatements(nodes, {}).Order, (std::vector<int>{1, 3, 2, 0}));
  // A dependency still wins over the priority: 1 waits for 0, the latest step.
  EXPECT_EQ(SortStatements(nodes, {{0, 1}}).Order, (std::vector<int>{3, 2, 0, 1}));
}

// A statement of a loop case: what it creates and what it uses; a use through a string
// body (PL/pgSQL) is marked with a leading '~'.
struct LoopStatement {
  TDbObject kind;
  std::string creates;
  std::vector<std::string> uses;
};

// The edges of STATEMENTS: each one after the statement that creates what it uses.
std::vector<TOrderEdge> EdgesOf(const std::vector<LoopStatement> &statements) {
  std::vector<TOrderEdge> edges;
  for (int after = 0; after < static_cast<int>(statements.size()); ++after)
    for (const std::string &use : statements[after].uses) {
      const bool soft = use.front() == '~';
      const std::string name = soft ? use.substr(1) : use;
      for (int before = 0; before < static_cast<int>(statements.size()); ++before)
        if (statements[before].creates == name)
          edges.push_back({before, after, soft});
    }
  return edges;
}

struct LoopCase {
  const char *name;
  std::vector<LoopStatement> statements; // in the order written
  std::vector<std::string> order;        // what the sorted statements create
  std::string repair;
};

class NamedLoopRepairTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(NamedLoopRepairTest, OrdersTheLoopByItsRepair) {
  const LoopCase &c = GetParam();
  std::vector<TOrderNode> nodes;
  for (const LoopStatement &st : c.statements)
    nodes.push_back({1, st.kind, odbCreate, st.creates + ": create"});
  const TOrderResult result = SortStatements(nodes, EdgesOf(c.statements));
  std::vector<std::string> order;
  for (int position : result.Order)
    order.push_back(c.statements[position].creates);
  EXPECT_EQ(order, c.order);
  ASSERT_EQ(result.Repaired.size(), 1u);
  EXPECT_EQ(result.Repaired[0].Repair, c.repair);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, NamedLoopRepairTest,
    ::testing::Values(
        // A table whose default calls a PL/pgSQL function that reads the table: the
        // function goes first, wherever it was written.
        LoopCase{"routine_body_under_default",
                 {{dboTable, "t", {"f"}}, {dboProcedure, "f", {"~t"}}},
                 {"f", "t"},
                 "routine body"},
        // A view that calls a PL/pgSQL function reading another view that calls it.
        LoopCase{"routine_body_through_views",
                 {{dboView, "v", {"t"}},
                  {dboTable, "t", {}},
                  {dboProcedure, "g", {"~w"}},
                  {dboView, "w", {"v", "g"}},
                  {dboView, "x", {"g"}}},
                 {"t", "v", "g", "w", "x"},
                 "routine body"}),
    [](const ::testing::TestParamInfo<LoopCase> &info) { return std::string(info.param.name); });

// A loop no repair knows stops the sort with an error that names its statements, in the
// order of the loop.
TEST(SortStatementsTest, UnknownLoopNamesItsStatements) {
  std::vector<TOrderNode> nodes{{1, dboTable, odbCreate, "public.a: create"},
                                {1, dboTable, odbCreate, "public.b: create"},
                                {1, dboTable, odbCreate, "public.c: create"}};
  try {
    SortStatements(nodes, {{0, 1}, {1, 2}, {2, 0}});
    FAIL() << "the loop was not reported";
  } catch (const EDependencyLoop &e) {
    EXPECT_EQ(e.Statements(),
              (std::vector<std::string>{"public.a: create", "public.b: create", "public.c: create"}));
    EXPECT_STREQ(e.what(), "Dependency loop no repair knows: \"public.a: create\" -> \"public.b: "
                           "create\" -> \"public.c: create\" -> \"public.a: create\"");
  }
}

// The comparer only records each statement's schema; the search path is written once the
// order is known, before each statement whose schema differs from the one set before it.
TEST(OrderStatementsTest, WritesTheSearchPathAfterSorting) {
  TPGSQLExec exec;
  exec.SetSearchPathDeferred(true);
  auto add = [&](int step, const std::string &schema, const std::string &text) {
    exec.SetStep(step);
    exec.SetCurrentSchema(schema);
    exec.Add(text, stStatement, "", dboUnknown, odbUnknown, "");
  };
  add(2, "a", "SELECT 'a late'");
  add(1, "b", "SELECT 'b early'");
  add(1, "a", "SELECT 'a early'");
  add(2, "a", "SELECT 'a late again'");
  ASSERT_EQ(exec.StatSeq.size(), 4u) << "no search path is written while deferred";
  OrderStatements(exec);
  std::vector<std::string> texts;
  for (const auto &st : exec.StatSeq)
    texts.push_back(st->TextString());
  EXPECT_EQ(texts, (std::vector<std::string>{"SET SEARCH_PATH=b", "SELECT 'b early'",
                                             "SET SEARCH_PATH=a", "SELECT 'a early'",
                                             "SELECT 'a late'", "SELECT 'a late again'"}));
  EXPECT_EQ(exec.Line, 12);
  EXPECT_EQ(exec.CurrentSchema(), "a");
}

} // namespace
