/*
 * Keeps the structure's collection in step with its extractor: the collection's acceptance handler
 * calls into the extractor, so it is cleared when the structure is destroyed or when the
 * extractor's removal notice arrives.
 */
#include "schema/vexCustomDBStructure.h"

#include "schema/vexCustomExtract.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TCustomDBStructure

TCustomDBStructure::~TCustomDBStructure() {
  // The extractor's acceptance handler names this structure's collection.
  if (fObjs)
    fObjs->SetOnAccept_Obj(nullptr);
}

void TCustomDBStructure::Clear() {
  if (fObjs)
    fObjs->Clear();
  fdb_prefix.clear();
}

TDatabaseType TCustomDBStructure::DatabaseType() const {
  return fObjs ? fObjs->DatabaseType() : dbAbstract;
}

void TCustomDBStructure::SetDatabaseType(TDatabaseType aValue) {
  if (fObjs)
    fObjs->SetDatabaseType(aValue);
}

void TCustomDBStructure::Notification(TComponent *aComponent, TOperation Operation) {
  if (Operation == opRemove && aComponent == fExtractor) {
    fExtractor = nullptr;
    if (fObjs)
      fObjs->SetOnAccept_Obj(nullptr);
  }
  TComponent::Notification(aComponent, Operation);
}

} // namespace vex
