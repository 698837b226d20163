#pragma once
// Aggregates and event triggers, read from the catalogs.

namespace vex {

class TPGDBExtract;

// Aggregates (in the routine list) and event triggers, linked to the routines they name.
void ExtractAggregates(TPGDBExtract &aRun);
void ExtractEventTriggers(TPGDBExtract &aRun);

} // namespace vex
