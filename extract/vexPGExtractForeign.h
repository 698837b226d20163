#pragma once
// Foreign data wrappers, servers, user mappings and foreign tables, read from the catalogs.

namespace vex {

class TPGDBExtract;

void ExtractForeignData(TPGDBExtract &aRun);

} // namespace vex
