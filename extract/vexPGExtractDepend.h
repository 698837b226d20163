#pragma once
// What each object needs, as the server records it in pg_depend.

namespace vex {

class TPGDBExtract;

// Links every object to what the server records it needs (pg_depend), in one query for
// the whole database. Routines are found through the run's fRoutineByOid.
void LinkCatalogDependencies(TPGDBExtract &aRun);

} // namespace vex
