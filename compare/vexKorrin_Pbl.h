#pragma once
// Comparer step for publications: the missing are created, those in both altered in place, a
// target's one whose twin is gone or differs in FOR ALL TABLES dropped (and made again).

namespace vex {

class TKorrin;

void AlterPublications(TKorrin &aKorrin);  // after step 42

} // namespace vex
