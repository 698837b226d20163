#pragma once
// Comments that no kind's own steps write: those of new schemas, of routines and triggers
// whose definition stayed the same or that are new, of constraints and of view columns.
// A comment another step wrote already is written once more, which does no harm.

namespace vex {

class TKorrin;

void DescribeUnchangedObjects(TKorrin &aKorrin);  // after step 39

} // namespace vex
