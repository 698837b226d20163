#pragma once
// The comparer's steps for rules: new rules are created, changed ones replaced in place,
// and surplus ones dropped unless their table or view took them along.

namespace vex {

class TKorrin;

void CreateRules(TKorrin &aKorrin);  // step 28
void AlterRules(TKorrin &aKorrin);  // step 43
void DropRules(TKorrin &aKorrin);  // step 43

} // namespace vex
