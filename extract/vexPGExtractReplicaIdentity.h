#pragma once
// The replica identity of tables other than DEFAULT, read from the catalogs.

namespace vex {

class TPGDBExtract;

// Sets it on the tables read before.
void ExtractReplicaIdentities(TPGDBExtract &aRun);

} // namespace vex
