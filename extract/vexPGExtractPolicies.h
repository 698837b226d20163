#pragma once
// Row-level security: the flags of each table and its policies, read from the catalogs.

namespace vex {

class TPGDBExtract;

// Row-level security flags of the tables read and their policies.
void ExtractPolicies(TPGDBExtract &aRun);

} // namespace vex
