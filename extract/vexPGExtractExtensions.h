#pragma once
// Extensions, read from the catalogs, and the extensions the server offers to install.

namespace vex {

class TPGDBExtract;

// Extensions with the extensions each requires, and what the server offers to install.
// Read whenever schemas are.
void ExtractExtensions(TPGDBExtract &aRun);

} // namespace vex
