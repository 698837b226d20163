#pragma once
// The comparer's steps that change enumerations and range types.
//
// An enumeration whose labels only grow keeps its place: the new labels are added with
// ALTER TYPE ... ADD VALUE, each beside a label it follows in the master. The server
// refuses to use such a label before its transaction commits, and the change script runs
// in one transaction; when the master's definitions mention a new label, or labels were
// removed or reordered, the type is rebuilt instead: every column of the old type is
// converted to text, the old type is dropped, the master's type is created and the columns
// are converted to it (rows keep their values; a value whose label is gone makes the
// script fail and the transaction leaves the target as it was).
// A range type whose definition changed is rebuilt the same way, its multirange type and
// the columns of either converted along.

#include "kinds/vexComp_Dmn.h"

namespace vex {

class TKorrin;

// The label difference of one enumeration pair: labels added in place when that is
// safe in one transaction, else the type rebuilt with its columns.
void AlterEnumLabels(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget);

// A range type whose definition changed is dropped and created again.
void AlterRange(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget);

} // namespace vex
