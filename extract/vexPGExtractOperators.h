#pragma once
// Conversions, operators and operator classes, read from the catalogs.

namespace vex {

class TPGDBExtract;

void ExtractConversions(TPGDBExtract &aRun);
void ExtractOperators(TPGDBExtract &aRun);
// Operator classes, each linked to the operators of this database that it holds.
void ExtractOperatorClasses(TPGDBExtract &aRun);

} // namespace vex
