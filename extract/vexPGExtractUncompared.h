#pragma once
// The kinds of objects PostgreSQL has that the comparison does not compare, counted.

#include <vector>

namespace vex {

class TPGDBExtract;
struct TUncompared;

// The objects of those kinds, counted by kind into AUNCOMPARED (only the kinds that have
// some), read at the start of every run.
void CountUncomparedKinds(TPGDBExtract &aRun, std::vector<TUncompared> &aUncompared);

} // namespace vex
