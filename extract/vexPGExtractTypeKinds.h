#pragma once
// Enumerations and range types, read from the catalogs.

namespace vex {

class TPGDBExtract;

// Enumerations with their labels and range types with their clauses.
void ExtractEnums(TPGDBExtract &aRun);
void ExtractRanges(TPGDBExtract &aRun);

} // namespace vex
