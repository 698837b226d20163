/*
 * Holds one database's objects in keyed lists, one per kind, plus the option blocks of each server
 * type. AddObj passes a new object through CanAddObj and ListFor and keeps the first object per
 * key; AddGrant first tries to merge into a matching grant. LinkDepend and LinkCatalogDepend
 * record uses and used-by pairs, possibly through columns, and RemoveDepend strips them.
 * ObjsMaster and ObjsTarget find the two sides of a comparison from the role and the linked
 * collection the comparer sets.
 */
#include "schema/vexCustomObjs.h"

#include "schema/vexCustomSQLExec.h"

#include <algorithm>

namespace vex {

// ---------------------------------------------------------------------------------------
// TCustomObjs

TCustomObjs::TCustomObjs()
    : fConnectionOptions(std::make_unique<TConnectionOptions>()),
      fIBServerOptions(std::make_unique<TIBServerOptions>()),
      fMSSQLServerOptions(std::make_unique<TMSSQLServerOptions>()),
      fMySQLServerOptions(std::make_unique<TMySQLServerOptions>()),
      fASAServerOptions(std::make_unique<TASAServerOptions>()),
      fASEServerOptions(std::make_unique<TASEServerOptions>()),
      fOracleServerOptions(std::make_unique<TOracleServerOptions>()),
      fPGSQLServerOptions(std::make_unique<TPGSQLServerOptions>()),
      fDB2ServerOptions(std::make_unique<TDB2ServerOptions>()) {
  // A new collection's credentials start from the class-wide defaults, so changing those affects
  // only collections made afterwards.
  fConnectionOptions->UserName = DefaultUserName;
  fConnectionOptions->Password = DefaultPassword;
}

TCustomObjs::~TCustomObjs() {
  // Objects go before the lists do: their links name objects of other lists, and nobody
  // follows them while they are freed.
  for (TObjList *list : AllLists())
    list->Clear();
  fConnectionOptions->UserName.clear();
  fConnectionOptions->Password.clear();
}

// A list left out here is emptied neither by Clear nor by the destructor.
std::vector<TObjList *> TCustomObjs::AllLists() {
  return {&Sch, &Dmn, &Udf, &Trg, &Prc, &Tbl, &Exc, &Gnr, &Idx, &Viw, &Rol, &Gnt, &Ctr, &Prk,
          &Frk, &Unq, &Chk, &Ref, &Cdf, &Rul, &Def, &Pkg, &Pbl, &Opr, &Opc, &Cnv, &Evt, &Ext, &Pol,
          &Tsd, &Tsc, &Fdw, &Srv, &Usm, &Ftb, &Cll, &Cst, &Opf, &Stx};
}

void TCustomObjs::Clear() {
  MetaData.clear();
  for (TObjList *list : AllLists())
    list->Clear();
  // Only these three option blocks are reset; the connection options and the other servers'
  // options keep their values.
  fIBServerOptions->Clear();
  fMSSQLServerOptions->Clear();
  fASAServerOptions->Clear();
  fTermString = ";";
  ExtractFrom = efUnknown;
  CurrentSchema.clear();
  CurrentSchemaPath.clear();
  DBDescription.clear();
  AvailableExtensions.clear();
}

void TCustomObjs::SetSourceDefinition() {}
void TCustomObjs::ExtractMetadata() {}
void TCustomObjs::ExtractMetadata(TStringList &Script) {}

// PostgreSQL names are case-sensitive: the lists stay as they were made.
void TCustomObjs::SetDatabaseType(TDatabaseType aValue) { fDatabaseType = aValue; }

// With crUnknownRole neither test holds, so both ObjsMaster and ObjsTarget return the linked
// collection, which is null until the comparer links the pair.
TCustomObjs *TCustomObjs::ObjsMaster() const {
  return fCompareRole == crMasterRole ? const_cast<TCustomObjs *>(this) : fLinkedObjs;
}

TCustomObjs *TCustomObjs::ObjsTarget() const {
  return fCompareRole == crTargetRole ? const_cast<TCustomObjs *>(this) : fLinkedObjs;
}

std::string TCustomObjs::db_prefix() const {
  return fDBStructure ? fDBStructure->db_prefix() : std::string();
}

// The extractor's verdict comes first, and OnAccept_Obj sees it and may overturn it either way;
// with neither present every object is accepted.
bool TCustomObjs::CanAddObj(TDbObj *aObj) {
  bool accept = true;
  if (fDBStructure != nullptr && fDBStructure->Extractor() != nullptr)
    accept = fDBStructure->Extractor()->AcceptObj(aObj->ObjName(), aObj->ObjType());
  if (fOnAccept_Obj)
    fOnAccept_Obj(this, aObj, accept);
  return accept;
}

// Only the classes listed here can be added through AddObj; any other class gets none, which
// AddObj reports through the extractor before refusing.
TObjList *TCustomObjs::ListFor(const TDbObj &aObj) {
  switch (aObj.ObjClass()) {
  case TDbObjClass::Udf: return &Udf;
  case TDbObjClass::Dmn: return &Dmn;
  case TDbObjClass::Tbl: return &Tbl;
  case TDbObjClass::Viw: return &Viw;
  case TDbObjClass::Prc: return &Prc;
  case TDbObjClass::Trg: return &Trg;
  case TDbObjClass::Idx: return &Idx;
  case TDbObjClass::Gnr: return &Gnr;
  case TDbObjClass::Ctr: return &Ctr;
  case TDbObjClass::Exc: return &Exc;
  case TDbObjClass::Gnt: return &Gnt;
  case TDbObjClass::Def: return &Def;
  case TDbObjClass::Rul: return &Rul;
  case TDbObjClass::Pkg: return &Pkg;
  case TDbObjClass::Rol: return &Rol;
  case TDbObjClass::Pbl: return &Pbl;
  case TDbObjClass::Sch: return &Sch;
  case TDbObjClass::Opr: return &Opr;
  case TDbObjClass::Opc: return &Opc;
  case TDbObjClass::Cnv: return &Cnv;
  case TDbObjClass::Evt: return &Evt;
  case TDbObjClass::Ext: return &Ext;
  case TDbObjClass::Pol: return &Pol;
  case TDbObjClass::Tsd: return &Tsd;
  case TDbObjClass::Tsc: return &Tsc;
  case TDbObjClass::Fdw: return &Fdw;
  case TDbObjClass::Srv: return &Srv;
  case TDbObjClass::Usm: return &Usm;
  case TDbObjClass::Ftb: return &Ftb;
  case TDbObjClass::Cll: return &Cll;
  case TDbObjClass::Cst: return &Cst;
  case TDbObjClass::Opf: return &Opf;
  case TDbObjClass::Stx: return &Stx;
  default: return nullptr;
  }
}

TDbObj *TCustomObjs::AddObj(std::unique_ptr<TDbObj> &aObj, bool FreeNotAdded) {
  if (!aObj)
    return nullptr;
  // Refusal frees the object only when FreeNotAdded; otherwise AOBJ still holds it on return.
  auto refuse = [&]() -> TDbObj * {
    if (FreeNotAdded)
      aObj.reset();
    return nullptr;
  };
  if (!CanAddObj(aObj.get()))
    return refuse();
  TObjList *list = ListFor(*aObj);
  if (list == nullptr) {
    if (fDBStructure != nullptr && fDBStructure->Extractor() != nullptr)
      fDBStructure->Extractor()->DoErrorMessage("Unknown DbObject to add (" + aObj->ClassName() + ")");
    return refuse();
  }
  // The raw pointer is taken before Add, since Add is handed AOBJ and may take the object from it.
  TDbObj *obj = aObj.get();
  if (!list->Add(obj->ObjKeyDef(), aObj))
    return refuse(); // the first object with a key wins
  return obj;
}

TDbObj *TCustomObjs::AddGrant(std::unique_ptr<TDbObj> &gntData) {
  if (!gntData)
    return nullptr;
  // A grant matches on object name, user and option; a match merges only in the two cases below,
  // otherwise the search goes on and the grant may be listed on its own.
  if (TGrantFields *added = gntData->GetGrantFields()) {
    for (TDbObj *existing : Gnt) {
      TGrantFields *old = existing->GetGrantFields();
      if (old == nullptr || old->GntObjName != added->GntObjName || old->User != added->User ||
          old->Option != added->Option)
        continue;
      // Two grants on the whole object combine their privileges into the old grant.
      if (old->Flds.empty() && added->Flds.empty()) {
        old->Privilege = old->Privilege + added->Privilege;
        return nullptr;
      }
      // Two column grants with the same privilege merge their columns without duplicates: old A, B
      // and new B, C leave A, B, C on the old grant.
      if (old->Privilege == added->Privilege && !old->Flds.empty() && !added->Flds.empty()) {
        for (const std::string &field : added->Flds)
          if (std::find(old->Flds.begin(), old->Flds.end(), field) == old->Flds.end())
            old->Flds.push_back(field);
        return nullptr;
      }
    }
  }
  TDbObj *grant = gntData.get();
  if (!Gnt.Add(grant->ObjKeyDef(), gntData))
    return nullptr; // an equal key is listed already: the grant stays with the caller
  return grant;
}

void TCustomObjs::SortGrants() {
  Gnt.ReKey([](const TDbObj &grant) { return grant.ObjKeyDef(); });
}

void TCustomObjs::AddDependPair(TDbObj *d1Obj, TDbObj *d2Obj) {
  d1Obj->UseOf().push_back(TDependObj(d2Obj));
  d2Obj->UseIn().push_back(TDependObj(d1Obj));
}

void TCustomObjs::LinkDepend(TDbObj *d1Obj, TDbObj *d2Obj, const std::string &FldName) {
  if (d1Obj == nullptr || d2Obj == nullptr)
    return;
  // With a field: a table or view D2OBJ passes the link to its column; a table D1OBJ using a
  // constraint or domain links the table itself, then its column when found; a procedure D2OBJ
  // takes the link itself. Any other pair, or a column missing from a table D2OBJ, keeps the field
  // and makes no link.
  std::string field = FldName;
  if (!field.empty()) {
    if (d2Obj->Is(TDbObjClass::Tbl) || d2Obj->Is(TDbObjClass::Viw)) {
      if (TDbObj *column = d2Obj->FindFieldObj(field)) {
        d2Obj = column;
        field.clear();
      }
    } else if (d1Obj->Is(TDbObjClass::Tbl) &&
               (d2Obj->Is(TDbObjClass::Ctr) || d2Obj->Is(TDbObjClass::Dmn))) {
      LinkDepend(d1Obj, d2Obj, "");
      if (TDbObj *column = d1Obj->FindFieldObj(field)) {
        d1Obj = column;
        field.clear();
      }
    } else if (d2Obj->Is(TDbObjClass::Prc)) {
      field.clear();
    }
  }
  // A column the object does not have: no link.
  if (!field.empty())
    return;
  // Only D1OBJ's UseOf is checked, so repeated calls add the pair once.
  for (const auto &link : d1Obj->UseOf())
    if (link.Obj == d2Obj)
      return;
  AddDependPair(d1Obj, d2Obj);
}

// Self-links are skipped, and the Catalog marks are set even when the link was already present.
void TCustomObjs::LinkCatalogDepend(TDbObj *d1Obj, TDbObj *d2Obj) {
  if (d1Obj == nullptr || d2Obj == nullptr || d1Obj == d2Obj)
    return;
  LinkDepend(d1Obj, d2Obj, "");
  for (auto &link : d1Obj->UseOf())
    if (link.Obj == d2Obj)
      link.Catalog = true;
  for (auto &link : d2Obj->UseIn())
    if (link.Obj == d1Obj)
      link.Catalog = true;
}

namespace {

void UnlinkFrom(TDependList &links, const TDbObj *aObj) {
  // Walks backwards so each erase shifts only entries already visited.
  for (size_t i = links.size(); i-- > 0;)
    if (links[i].Obj == aObj)
      links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
}

void UnlinkObj(TDbObj &obj, const TDbObj *aObj) {
  UnlinkFrom(obj.UseOf(), aObj);
  UnlinkFrom(obj.UseIn(), aObj);
}

} // namespace

void TCustomObjs::RemoveDepend(TDbObj *aObj) {
  // Only these ten lists are searched, and columns only for tables; links held by objects of other
  // lists stay.
  for (TObjList *list : {&Dmn, &Udf, &Viw, &Tbl, &Prc, &Trg, &Ctr, &Exc, &Gnr, &Idx}) {
    for (TDbObj *obj : *list) {
      UnlinkObj(*obj, aObj);
      if (list == &Tbl)
        for (TDbObj *column : obj->GetFieldObjs())
          UnlinkObj(*column, aObj);
    }
  }
}

// The first handler found takes the line: the collection's own, then the extractor's, then the
// executor's, each given the collection as sender; with none the line is dropped.
void TCustomObjs::DoLogNextLine(const std::string &aText) {
  if (fOnLogNextLine) {
    fOnLogNextLine(this, aText);
    return;
  }
  TCustomExtract *extractor = fDBStructure ? fDBStructure->Extractor() : nullptr;
  if (extractor != nullptr && extractor->OnLogNextLine()) {
    extractor->OnLogNextLine()(this, aText);
    return;
  }
  if (fSQLExec != nullptr && fSQLExec->OnLogNextLine())
    fSQLExec->OnLogNextLine()(this, aText);
}

} // namespace vex
