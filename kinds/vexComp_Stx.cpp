/*
 * Writes DROP STATISTICS and the ALTER STATISTICS that sets a statistics object's target, both
 * naming the object schema-qualified.
 */
#include "kinds/vexComp_Stx.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TStxData

std::string TStxData::DropDef() const { return "DROP STATISTICS " + ObjFullName(); }

std::string TStxData::TargetDef() const {
  return "ALTER STATISTICS " + ObjFullName() + " SET STATISTICS " + std::to_string(Target);
}

} // namespace vex
