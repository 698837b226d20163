#pragma once
// Operator families with their loose members, read from the catalogs.

namespace vex {

class TPGDBExtract;

void ExtractOperatorFamilies(TPGDBExtract &aRun);

} // namespace vex
