#pragma once
// TDBStructure: the structure component an application places: it owns a TObjs collection.

#include "schema/vexClasses.h"
#include "schema/vexCompObj.h"

namespace vex {

class TDBStructure : public TCustomDBStructure {
public:
  explicit TDBStructure(TComponent *aOwner = nullptr);
  ~TDBStructure() override;

  std::string ClassName() const override { return "TDBStructure"; }

  // The collection's role; crUnknownRole without a collection.
  TCompareRoleType CompareRole() const;
  // The collection as the TObjs it is.
  TObjs *Metadata() const;
};

} // namespace vex
