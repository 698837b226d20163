#pragma once
// The comparer's steps for sequences: new ones are created (or completed where a serial
// column made them), changed ones altered in place so that they keep their position,
// and surplus ones dropped unless their owner column took them along.

#include "kinds/vexComp_Gnr.h"
#include "schema/vexClasses.h"

namespace vex {

class TKorrin;

// A sequence that a serial column has just made (CREATE TABLE, ADD COLUMN) gets what serial
// leaves out of the master's sequence: its type, start, bounds, cache. The statements
// count as AFOR's, the object whose statement made the sequence.
void CompleteSerialSequence(TKorrin &aKorrin, TGnrData &aSequence, TDbObj *aFor);

// Sequences whose owner column changes or goes are let go of it before the tables change
// (step 21), so that dropping the old owner does not take them along.
void ReleaseSequenceOwners(TKorrin &aKorrin);
void CreateGenerators(TKorrin &aKorrin);  // step 31
void AlterGenerators(TKorrin &aKorrin);  // step 38
void DropGenerators(TKorrin &aKorrin);  // step 38

} // namespace vex
