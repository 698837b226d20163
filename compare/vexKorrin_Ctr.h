#pragma once
// The comparer's steps for constraints: changed and surplus keys are dropped, and the
// master's keys created kind by kind, foreign keys after the keys they reference.

namespace vex {

class TKorrin;

void DropKeys(TKorrin &aKorrin);  // step 9
void CreateKeys(TKorrin &aKorrin, bool aDefaults);  // steps 33 and 34

} // namespace vex
