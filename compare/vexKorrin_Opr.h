#pragma once
// Comparer steps for operators and operator classes: the missing are created, those that
// differ dropped and made again, the surplus dropped.

namespace vex {

class TKorrin;

void CreateOperators(TKorrin &aKorrin);  // step 7
void AlterOperators(TKorrin &aKorrin);  // step 7
void CreateOperatorClasses(TKorrin &aKorrin);  // step 8
void AlterOperatorClasses(TKorrin &aKorrin);  // step 8
void DropOperatorClasses(TKorrin &aKorrin);  // step 43
void DropOperators(TKorrin &aKorrin);  // step 43

} // namespace vex
