#pragma once
// Publications with the tables and schemas they list, read from the catalogs.

namespace vex {

class TPGDBExtract;

void ExtractPublications(TPGDBExtract &aRun);

} // namespace vex
