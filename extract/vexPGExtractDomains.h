#pragma once
// Domains and user-defined types (base and composite), read from the catalogs.

namespace vex {

class TPGDBExtract;

void ExtractDomains(TPGDBExtract &aRun);
void ExtractTypes(TPGDBExtract &aRun);

} // namespace vex
