#pragma once
// Comparer steps for extended statistics: those that differ are dropped and created again,
// a changed statistics target is altered in place.

namespace vex {

class TKorrin;

void DropStatistics(TKorrin &aKorrin);  // step 15
void CreateStatistics(TKorrin &aKorrin);  // after step 39

} // namespace vex
