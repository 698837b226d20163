/*
 * Base of the extractors. It forwards progress, debug and error events to installed handlers, and
 * decides from include and exclude patterns and the structure's name prefix whether an object is
 * taken. It adds accepted objects to the attached structure's collection. SetDBStructure wires
 * both sides: it registers itself as the structure's extractor, asks for removal notices, and
 * installs a collection handler that routes to AcceptDbObj. DetachStructure undoes this and runs
 * on destruction.
 */
#include "schema/vexCustomExtract.h"
#include "schema/vexTextHelpers.h"

#include <algorithm>

namespace vex {

// ---------------------------------------------------------------------------------------
// TCustomExtract

TCustomExtract::TCustomExtract(TComponent *aOwner)
    : TComponent(aOwner), fMsgMngr(std::make_unique<TMsgManager>()) {}

// Detaching here clears the collection's handler before the lambda's captured this becomes
// invalid.
TCustomExtract::~TCustomExtract() { DetachStructure(); }

void TCustomExtract::SetOnProgressUpdate(TProgressUpdateEvent aValue) {
  fOnProgressUpdate = std::move(aValue);
}
void TCustomExtract::SetOnErrorMessage(TErrorMessageEvent aValue) {
  fOnErrorMessage = std::move(aValue);
}
void TCustomExtract::SetOnLogNextLine(TLogNextLineEvent aValue) {
  fOnLogNextLine = std::move(aValue);
}

void TCustomExtract::DetachStructure() {
  if (fStructure == nullptr)
    return;
  // The structure's side is reset only if it still names this extractor.
  if (fStructure->fExtractor == this) {
    fStructure->fExtractor = nullptr;
    if (fStructure->Objs())
      fStructure->Objs()->SetOnAccept_Obj(nullptr);
  }
  RemoveFreeNotification(fStructure);
  fStructure = nullptr;
}

void TCustomExtract::SetDBStructure(TCustomDBStructure *aValue) {
  if (aValue == fStructure)
    return;
  // The old structure is released first so that its collection keeps no handler into this
  // extractor.
  DetachStructure();
  fStructure = aValue;
  if (aValue == nullptr)
    return;
  FreeNotification(aValue);
  aValue->fExtractor = this;
  if (aValue->Objs())
    aValue->Objs()->SetOnAccept_Obj(
        [this](TObject *Sender, TDbObj *aObj, bool &Accept) { AcceptDbObj(Sender, aObj, Accept); });
}

void TCustomExtract::Notification(TComponent *aComponent, TOperation Operation) {
  // The structure is gone; its own destructor has already cleared the collection's handler.
  if (Operation == opRemove && aComponent == fStructure)
    fStructure = nullptr;
  TComponent::Notification(aComponent, Operation);
}

void TCustomExtract::DoProgressUpdate(int Value, int MaxValue) {
  if (fOnProgressUpdate)
    fOnProgressUpdate(this, Value, MaxValue);
}

void TCustomExtract::DoProgressUpdateEx(bool Detailed, const std::string &aText, int Value,
                                        int MaxValue) {
  if (fOnProgressUpdateEx)
    fOnProgressUpdateEx(this, Detailed, aText, Value, MaxValue);
}

void TCustomExtract::DoDebugMessage(const std::string &aText) {
  if (fOnDebugMessage)
    fOnDebugMessage(this, aText);
}

void TCustomExtract::DoErrorMessage(const std::string &ErrMsg) {
  // An installed handler replaces the message box, but the message is recorded in fMsgMngr either
  // way.
  if (fOnErrorMessage)
    fOnErrorMessage(this, ErrMsg);
  else
    ShowMessageBox(ErrMsg);
  fMsgMngr->AddMsg(ErrMsg, mt_Err, nullptr);
}

bool TCustomExtract::ExtractDatabase() {
  // The base only resets the messages and reports failure.
  fMsgMngr->Clear();
  return false;
}

// Only patterns with exactly one wildcard, '*' or '%', at one end can match, and matching is
// case-sensitive: "ORD*" matches "ORDERS" and "*_LOG" matches "APP_LOG", while "ORDERS", "%" and
// "A%B" match nothing.
bool TCustomExtract::MatchObjName(const std::string &pattern, const std::string &aName) {
  std::string p = pattern;
  std::replace(p.begin(), p.end(), '*', '%');
  if (std::count(p.begin(), p.end(), '%') != 1 || p.size() < 2)
    return false;
  if (p.back() == '%') {
    const std::string head = p.substr(0, p.size() - 1);
    return aName.compare(0, head.size(), head) == 0;
  }
  if (p.front() == '%') {
    const std::string tail = p.substr(1);
    // The size check keeps the compare position inside aName.
    return aName.size() >= tail.size() &&
           aName.compare(aName.size() - tail.size(), tail.size(), tail) == 0;
  }
  return false;
}

bool TCustomExtract::AcceptObj(const std::string &aObjName, TDbObject aObjType) {
  auto matches = [&aObjName](const TStringList &patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&aObjName](const std::string &p) { return MatchObjName(p, aObjName); });
  };
  // Exclusion wins over inclusion, and an empty include list includes everything.
  const bool excluded = !fExclObjsNames.empty() && matches(fExclObjsNames);
  const bool included = fInclObjsNames.empty() || matches(fInclObjsNames);
  bool accept = !excluded && included;
  // The prefix applies only to the listed kinds: with prefix "APP_", table "APP_USERS" passes and
  // "USERS" is rejected, while triggers and indexes are not checked.
  if (accept && fStructure != nullptr && !fStructure->db_prefix().empty()) {
    switch (aObjType) {
    case dboTable:
    case dboProcedure:
    case dboFunction:
    case dboException:
    case dboDomain:
    case dboView:
    case dboGenerator:
    case dboEvent: {
      const std::string &prefix = fStructure->db_prefix();
      accept = aObjName.compare(0, prefix.size(), prefix) == 0;
      break;
    }
    default:
      break;
    }
  }
  // The handler sees the decision and may change it through the reference.
  if (fOnAcceptObj)
    fOnAcceptObj(this, aObjName, aObjType, accept);
  return accept;
}

void TCustomExtract::AcceptDbObj(TObject *Sender, TDbObj *aObj, bool &Accept) {
  // An installed handler decides alone, starting from true.
  if (fOnAccept_Obj) {
    Accept = true;
    fOnAccept_Obj(this, aObj, Accept);
    return;
  }
  if (aObj == nullptr)
    return;
  TDbObject kind;
  std::string name = aObj->ObjName();
  switch (aObj->ObjClass()) {
  case TDbObjClass::Dmn: kind = dboDomain; break;
  case TDbObjClass::Udf: kind = dboFunction; break;
  case TDbObjClass::Gnr: kind = dboGenerator; break;
  case TDbObjClass::Tbl: kind = dboTable; break;
  case TDbObjClass::Viw: kind = dboView; break;
  case TDbObjClass::Trg: kind = dboTrigger; break;
  case TDbObjClass::Prc: kind = dboProcedure; break;
  case TDbObjClass::Exc: kind = dboException; break;
  case TDbObjClass::Def: kind = dboDefault; break;
  case TDbObjClass::Rul: kind = dboRule; break;
  case TDbObjClass::Pkg: kind = dboPackage; break;
  case TDbObjClass::Rol: kind = dboRole; break;
  case TDbObjClass::Pbl: kind = dboPublication; break;
  case TDbObjClass::Sch: kind = dboSchema; break;
  case TDbObjClass::Opr: kind = dboOperator; break;
  case TDbObjClass::Opc: kind = dboOperatorClass; break;
  case TDbObjClass::Cnv: kind = dboConversion; break;
  case TDbObjClass::Evt: kind = dboEvent; break;
  case TDbObjClass::Ext: kind = dboExtension; break;
  // Indexes and constraints are judged as tables, under their table's name.
  case TDbObjClass::Idx:
  case TDbObjClass::Ctr:
    kind = dboTable;
    name = aObj->GetTblName();
    break;
  default:
    // Classes without a mapping are always accepted.
    Accept = true;
    return;
  }
  Accept = AcceptObj(name, kind);
}

TDbObj *TCustomExtract::AddObj(std::unique_ptr<TDbObj> aObj) {
  // A null or rejected object is dropped; a rejected one is destroyed with aObj when the method
  // returns.
  if (!aObj || !AcceptObj(aObj->ObjName(), aObj->ObjType()))
    return nullptr;
  if (fStructure == nullptr || fStructure->Objs() == nullptr)
    return nullptr;
  return fStructure->Objs()->AddObj(aObj, true);
}

namespace {

TStringList TrimmedCopy(const TStringList &list) { return SplitLines(TrimBlanks(JoinLines(list))); }

} // namespace

void TCustomExtract::SetIncludeObjsNames(const TStringList &aValue) {
  fInclObjsNames = TrimmedCopy(aValue);
}

void TCustomExtract::SetExcludeObjsNames(const TStringList &aValue) {
  fExclObjsNames = TrimmedCopy(aValue);
}

} // namespace vex
