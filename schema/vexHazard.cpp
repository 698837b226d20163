/*
 * Maps each hazard kind to the short lower-case name a plan prints, and builds the dotted name
 * under which a plan shows a schema object.
 */
#include "schema/vexHazard.h"

#include "schema/vexDbObj.h"

namespace vex {

const char *HazardKindName(THazardKind kind) {
  switch (kind) {
  case THazardKind::DataLoss:
    return "data_loss";
  case THazardKind::Rewrite:
    return "rewrite";
  case THazardKind::Lock:
    return "lock";
  case THazardKind::NonTransactional:
    return "non_transactional";
  }
  return "unknown";
}

std::string PlanObjectName(const TDbObj &obj) {
  // A column is named with its table: schema.table.column.
  if (const TDbObj *owner = obj.GetOwnObj(); owner != nullptr && obj.ObjType() == dboField)
    return PlanObjectName(*owner) + "." + obj.ObjName();
  // An object with no schema is named bare, so a column of such a table comes out as table.column.
  const std::string &schema = obj.Schema();
  return schema.empty() ? obj.ObjName() : schema + "." + obj.ObjName();
}

} // namespace vex
