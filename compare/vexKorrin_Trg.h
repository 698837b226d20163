#pragma once
// The comparer's steps for triggers: triggers on views that go are emptied first, surplus
// ones dropped, new ones created, and changed ones replaced or made anew.

namespace vex {

class TKorrin;

void EmptyTriggers(TKorrin &aKorrin);  // step 12
void DropTriggers(TKorrin &aKorrin);  // step 14
void CreateTriggers(TKorrin &aKorrin);  // step 35
void AlterTriggers(TKorrin &aKorrin);  // step 37

} // namespace vex
