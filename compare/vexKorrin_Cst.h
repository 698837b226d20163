#pragma once
// The comparer's steps for casts: a cast that is gone or changed is dropped first, and the
// master's are created once the routines they use are in place.

namespace vex {

class TKorrin;

void DropCasts(TKorrin &aKorrin);  // before step 13
void CreateCasts(TKorrin &aKorrin);  // after step 39

} // namespace vex
