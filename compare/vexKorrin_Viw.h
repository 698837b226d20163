#pragma once
// The comparer's steps for views: surplus views are dropped, new ones created, and a
// changed view dropped and created again.

namespace vex {

class TKorrin;

void DropViews(TKorrin &aKorrin);  // step 16
void CreateViews(TKorrin &aKorrin);  // steps 26 and 36
void AlterViews(TKorrin &aKorrin);  // step 27

} // namespace vex
