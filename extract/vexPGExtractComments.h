#pragma once
// Comments on the kinds whose own catalog query does not read them.

namespace vex {

class TPGDBExtract;

void ReadComments(TPGDBExtract &aRun);

} // namespace vex
