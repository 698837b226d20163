#pragma once
// Casts made by users, read from the catalog.

namespace vex {

class TPGDBExtract;

void ExtractCasts(TPGDBExtract &aRun);

} // namespace vex
