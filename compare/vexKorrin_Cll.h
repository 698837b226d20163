#pragma once
// Comparer steps for collations: the missing are created, those that differ made again
// while the columns, domains and types that hold them let go of them, the surplus dropped.

namespace vex {

class TKorrin;

void CreateCollations(TKorrin &aKorrin);  // after the extensions
void AlterCollations(TKorrin &aKorrin);  // after the extensions
void DropCollations(TKorrin &aKorrin);  // after step 43

} // namespace vex
