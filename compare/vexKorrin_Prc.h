#pragma once
// The comparer's steps for functions and procedures: routines that call or are called by
// a changed one are emptied while it changes, signatures that cannot be replaced in place
// are dropped and created anew, and emptied bodies are restored afterwards.

namespace vex {

class TKorrin;

void DropProcedures(TKorrin &aKorrin);  // step 13
void CreateProcedures(TKorrin &aKorrin);  // step 24
void RestoreProcedures(TKorrin &aKorrin);  // step 34
void AlterProcedures(TKorrin &aKorrin);  // steps 34 and 39

} // namespace vex
