/*
 * Wires a master and a target structure together for comparison and hands out the executor
 * statements go to. SetStructure attaches each side, asks for its removal notice and gives its
 * collection a role; LinkStructures then points each collection at the other once both exist.
 * Notification clears a pointer whose component goes away, first unlinking the surviving
 * collection. ExtractAndCompareDatabases compares only after extraction succeeds, and both steps
 * are virtual with no-op defaults here.
 */
#include "schema/vexCustomKorrin.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TCustomKorrin

TCustomKorrin::TCustomKorrin(TComponent *aOwner)
    : TComponent(aOwner) {}

// Going through the setters rather than nulling the fields also unlinks the other collection and
// drops the removal notices.
TCustomKorrin::~TCustomKorrin() {
  // The collections must not keep naming each other through this comparer's wiring.
  SetDBStructureMaster(nullptr);
  SetDBStructureTarget(nullptr);
}

void TCustomKorrin::ExtractAndCompareDatabases() {
  if (ExtractDatabases())
    CompareDatabases();
}

void TCustomKorrin::DoLogNextLine(const std::string &LogLine) {
  if (fOnLogNextLine)
    fOnLogNextLine(this, LogLine);
}

void TCustomKorrin::DoErrorMessage(const std::string &aText) {
  if (fOnErrorMessage)
    fOnErrorMessage(this, aText);
  else
    ShowMessageBox(aText);
}

std::string TCustomKorrin::QuoteIdent(const std::string &Ident) const {
  return QuoteDBIdent(Ident, fDatabaseType, fIBServerOptions->SQLServerVersion,
                      fIBServerOptions->SQLDialect);
}

// An assigned executor wins even while an internal one exists.
TCustomSQLExec *TCustomKorrin::ActiveSQLExec() const {
  return fSQLExec ? fSQLExec : fInternalSQLExec.get();
}

void TCustomKorrin::SetShowFullLog(bool aValue) {
  fShowFullLog = aValue;
  for (TCustomDBStructure *structure : {fDBMaster, fDBTarget})
    if (structure != nullptr && structure->Extractor() != nullptr)
      structure->Extractor()->SetShowFullLog(aValue);
}

void TCustomKorrin::SetSQLExec(TCustomSQLExec *aValue) {
  if (aValue == fSQLExec)
    return;
  // Only an external executor was registered for removal notices; the internal one never is, since
  // the comparer owns it.
  if (fSQLExec != nullptr && fSQLExec != fInternalSQLExec.get())
    RemoveFreeNotification(fSQLExec);
  // Taken before fSQLExec is overwritten, because the test needs the old value; the internal
  // executor is then freed only once fSQLExec no longer points at it.
  const bool replacingInternal = fSQLExec != nullptr && fSQLExec == fInternalSQLExec.get();
  fSQLExec = aValue;
  if (replacingInternal)
    fInternalSQLExec.reset();
  if (aValue != nullptr && aValue != fInternalSQLExec.get())
    FreeNotification(aValue);
}

TCustomObjs *TCustomKorrin::MObjs() const { return fDBMaster ? fDBMaster->Objs() : nullptr; }

TCustomObjs *TCustomKorrin::TObjs() const { return fDBTarget ? fDBTarget->Objs() : nullptr; }

// ASLOT is a reference to fDBMaster or fDBTarget, so comparing its address with &fDBMaster tells
// which side changes and which one is the other.
void TCustomKorrin::SetStructure(TCustomDBStructure *&aSlot, TCustomDBStructure *aValue,
                                 TCompareRoleType aRole) {
  if (aSlot == aValue)
    return;
  if (aSlot != nullptr) {
    if (aSlot->Objs() != nullptr)
      aSlot->Objs()->SetLinkedObjs(nullptr);
    // The other side must not keep naming a collection that leaves the comparison.
    TCustomDBStructure *other = &aSlot == &fDBMaster ? fDBTarget : fDBMaster;
    if (other != nullptr && other->Objs() != nullptr &&
        other->Objs()->LinkedObjs() == aSlot->Objs())
      other->Objs()->SetLinkedObjs(nullptr);
    RemoveFreeNotification(aSlot);
  }
  aSlot = aValue;
  if (aValue == nullptr)
    return;
  FreeNotification(aValue);
  // The new extractor takes the comparer's full-log setting, and the comparer takes that
  // extractor's database type, so the structure attached last decides it.
  if (TCustomExtract *extractor = aValue->Extractor()) {
    extractor->SetShowFullLog(fShowFullLog);
    fDatabaseType = extractor->DatabaseType();
  }
  // The role is set even while the other side is empty; LinkStructures sets both roles again once
  // both sides exist.
  if (aValue->Objs() != nullptr)
    aValue->Objs()->SetCompareRole(aRole);
  LinkStructures();
}

void TCustomKorrin::LinkStructures() {
  // A lone side stays unlinked until the second structure, with its collection, arrives.
  if (fDBMaster == nullptr || fDBTarget == nullptr)
    return;
  TCustomObjs *master = fDBMaster->Objs();
  TCustomObjs *target = fDBTarget->Objs();
  if (master == nullptr || target == nullptr)
    return;
  master->SetCompareRole(crMasterRole);
  target->SetCompareRole(crTargetRole);
  master->SetLinkedObjs(target);
  target->SetLinkedObjs(master);
}

void TCustomKorrin::SetDBStructureMaster(TCustomDBStructure *aValue) {
  SetStructure(fDBMaster, aValue, crMasterRole);
}

void TCustomKorrin::SetDBStructureTarget(TCustomDBStructure *aValue) {
  SetStructure(fDBTarget, aValue, crTargetRole);
}

void TCustomKorrin::SetExtractorMaster(TCustomExtract *aValue) {
  SetReference(fExtractorMaster, aValue);
}

void TCustomKorrin::SetExtractorTarget(TCustomExtract *aValue) {
  SetReference(fExtractorTarget, aValue);
}

// When one structure fills both slots, both branches run: the first clears the target's link and
// fDBMaster, the second finds fDBMaster empty and only clears fDBTarget.
void TCustomKorrin::Notification(TComponent *aComponent, TOperation Operation) {
  if (Operation == opRemove) {
    if (aComponent == fDBMaster) {
      // The surviving collection must not keep naming the one that goes away.
      if (fDBTarget != nullptr && fDBTarget->Objs() != nullptr)
        fDBTarget->Objs()->SetLinkedObjs(nullptr);
      fDBMaster = nullptr;
    }
    if (aComponent == fDBTarget) {
      if (fDBMaster != nullptr && fDBMaster->Objs() != nullptr)
        fDBMaster->Objs()->SetLinkedObjs(nullptr);
      fDBTarget = nullptr;
    }
    if (aComponent == fSQLExec)
      fSQLExec = nullptr;
    if (aComponent == fExtractorMaster)
      fExtractorMaster = nullptr;
    if (aComponent == fExtractorTarget)
      fExtractorTarget = nullptr;
  }
  TComponent::Notification(aComponent, Operation);
}

} // namespace vex
