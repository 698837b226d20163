#pragma once
// Indexes and the four kinds of table constraints, read from the catalogs, and the links
// that tie them to their tables, columns and referenced keys.

namespace vex {

class TPGDBExtract;

void ExtractIndexes(TPGDBExtract &aRun);
void ExtractPrimaryKeys(TPGDBExtract &aRun);
void ExtractUniqueConstraints(TPGDBExtract &aRun);
void ExtractExclusionConstraints(TPGDBExtract &aRun);
void ExtractForeignKeys(TPGDBExtract &aRun);
void ExtractCheckConstraints(TPGDBExtract &aRun);
// Links each index and constraint to its table and columns, a foreign key also to the
// referenced table, its columns and the key or unique index it leans on.
void LinkKeysAndIndexes(TPGDBExtract &aRun);

} // namespace vex
