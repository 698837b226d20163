#pragma once
// The comparer's steps for aggregates and event triggers: aggregates dropped along the way
// are created again, and event triggers go first and come back last.

namespace vex {

class TKorrin;

void RecreateAggregates(TKorrin &aKorrin);  // after step 39
void DropEventTriggers(TKorrin &aKorrin);  // after step 5
void CreateEventTriggers(TKorrin &aKorrin);  // last

} // namespace vex
