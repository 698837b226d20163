#pragma once
// Schemas, read from the catalogs.

namespace vex {

class TPGDBExtract;

// The schemas users made, outside the system schemas and those of extensions.
void ExtractSchemas(TPGDBExtract &aRun);

} // namespace vex
