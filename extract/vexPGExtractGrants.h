#pragma once
// Privileges and default privileges, read from the access control lists of the catalogs.

namespace vex {

class TPGDBExtract;

// Privileges of every kind and default privileges, linked to the objects of this run they
// are on.
void ExtractGrants(TPGDBExtract &aRun);

} // namespace vex
