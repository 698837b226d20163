#pragma once
// Extended statistics objects, read from the catalogs.

namespace vex {

class TPGDBExtract;

void ExtractStatistics(TPGDBExtract &aRun);

} // namespace vex
