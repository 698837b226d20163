#pragma once
// Comparer steps for operator families: the missing are created, the members of those in
// both dropped and added one by one, the surplus dropped.

namespace vex {

class TKorrin;

void CreateOperatorFamilies(TKorrin &aKorrin);  // step 8, before the classes
void AlterOperatorFamilies(TKorrin &aKorrin);  // step 8, after the classes
void DropOperatorFamilies(TKorrin &aKorrin);  // after step 43

} // namespace vex
