#pragma once
// Functions, procedures and triggers, read from the catalogs.

namespace vex {

class TPGDBExtract;

// Functions and procedures, then triggers linked to the routines they call.
void ExtractFunctions(TPGDBExtract &aRun);
void ExtractTriggers(TPGDBExtract &aRun);

} // namespace vex
