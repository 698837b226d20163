// The dependency sort of a change script's statements and its loop repair.

#include "compare/vexDependOrder.h"

#include <gtest/gtest.h>

using namespace vex;

namespace {

struct SortCase {
  const char *name;
  int count;
  std::vector<TOrderEdge> edges;
  std::vector<int> order;
  std::vector<std::pair<int, int>> broken; // Before, After of each edge given up
};

class SortByDependenciesTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortByDependenciesTest, GivesTheStableOrderAndRepairsLoops) {
  const SortCase &c = GetParam();
  const TOrderResult result = SortByDependencies(c.count, c.edges);
  EXPECT_EQ(result.Order, c.order);
  std::vector<std::pair<int, int>> broken;
  for (const TOrderEdge &e : result.Broken)
    broken.emplace_back(e.Before, e.After);
  EXPECT_EQ(broken, c.broken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortByDependenciesTest,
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
        // A loop of hard edges: the frame decides the pair that runs against it.
        SortCase{"hard_loop_keeps_frame", 3, {{0, 1}, {1, 2}, {2, 0}}, {0, 1, 2}, {{2, 0}}},
        // A self edge is no loop.
        SortCase{"self_edge", 2, {{1, 1}}, {0, 1}, {}}),
    [](const ::testing::TestParamInfo<SortCase> &info) { return std::string(info.param.name); });

TEST(RepairLoopTest, PrefersSoftThenBackwardThenLast) {
  const std::vector<TOrderEdge> edges{{0, 1}, {1, 2}, {2, 0}, {3, 1, true}, {1, 3}};
  EXPECT_EQ(RepairLoop(edges, {0, 1, 2}), 2);  // 2 -> 0 runs against the frame
  EXPECT_EQ(RepairLoop(edges, {3, 4}), 3);     // the soft edge, though it runs with the frame
  EXPECT_EQ(RepairLoop(edges, {0, 1}), 1);     // neither: the last one
}

} // namespace
