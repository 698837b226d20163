#pragma once
// Collations made by users, read from the catalog.

namespace vex {

class TPGDBExtract;

void ExtractCollations(TPGDBExtract &aRun);

} // namespace vex
