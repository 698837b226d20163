#pragma once
// Tables and their columns, read from the catalogs.

namespace vex {

class TPGDBExtract;

// Tables with their columns, persistence, storage parameters, partition key and bound,
// and the links of child tables to their parents.
void ExtractTables(TPGDBExtract &aRun);

} // namespace vex
