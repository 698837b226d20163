/*
 * Creates the TObjs collection on construction and links it back to this component; CompareRole
 * and Metadata read through that collection.
 */
#include "schema/vexDBStructure.h"

namespace vex {

TDBStructure::TDBStructure(TComponent *aOwner) : TCustomDBStructure(aOwner) {
  fObjs = std::make_unique<TObjs>();
  fObjs->SetDBStructure(this);
}

TDBStructure::~TDBStructure() = default;

TCompareRoleType TDBStructure::CompareRole() const {
  return fObjs ? fObjs->CompareRole() : crUnknownRole;
}

TObjs *TDBStructure::Metadata() const { return static_cast<TObjs *>(fObjs.get()); }

} // namespace vex
