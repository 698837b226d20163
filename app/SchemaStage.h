#pragma once
// The schema stage of an update run: extract the reference and the target database,
// compare them, save the filtered change script as "khac.sql" and run it on the target in
// one transaction.

#include "app/RunFront.h"

#include <string>
#include <vector>

namespace vex {
class TPqConnection;
}

namespace kelm {

struct TSchemaStageResult {
  std::vector<std::string> ScriptLines; // the filtered change script as saved
};

// Runs the stage with REFERENCE as master and TARGET as target; KHAC_PATH receives the
// filtered script. Reports through FRONT as the update run does; a failure already shown
// ends with EAbort.
TSchemaStageResult RunSchemaStage(vex::TPqConnection &reference, vex::TPqConnection &target,
                                  const std::string &khacPath, TRunFront &front);

} // namespace kelm
