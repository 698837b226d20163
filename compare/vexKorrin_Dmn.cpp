// The comparer's steps for domains, types and conversions: new ones are created, changed
// ones altered where the server allows it and otherwise made again, their table columns
// passing through another type meanwhile; surplus ones are dropped.

#include "compare/vexKorrin_Dmn.h"

#include "compare/vexHazards.h"
#include "compare/vexKorrin.h"
#include "compare/vexKorrin_Enm.h"
#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Tbl.h"
#include "kinds/vexComp_Viw.h"

#include <unordered_set>
#include <vector>

namespace vex {

namespace {

// The CHECK difference of one domain pair.
void AlterDomainCheck(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget);
// Default and NOT NULL of a domain, changed in place.
void AlterDomainDefault(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget);
// A domain whose data type changed is made again; the target's columns of it pass through
// its old base type meanwhile. True when it was rebuilt.
bool RebuildDomain(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget);
// The attributes of a composite type added, dropped and changed in place.
void AlterTypeAttributes(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget);

} // namespace

void CreateDomains(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *obj : aKorrin.Master().Dmn) {
    auto *domain = static_cast<TDmnData *>(obj);
    if (domain->CompExclude || domain->RefObj() != nullptr || domain->GetObjCreated())
      continue;
    if (!started)
      aKorrin.Exec().AddComment("/* Create Domains... */");
    started = true;
    domain->CreateDependDef();
    // One comment statement, whether the comment sits on the domain or its data column.
    if (aKorrin.Compares(coDescription) &&
        (!domain->Data().Description().empty() || !domain->Description().empty()))
      aKorrin.AddDescription(domain);
  }
}

void AlterDomains(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Dmn) {
    auto *domain = static_cast<TDmnData *>(obj);
    auto *twin = dynamic_cast<TDmnData *>(domain->RefObj());
    if (domain->CompExclude || twin == nullptr || domain->Remade)
      continue;
    if (domain->PGOptions->IsEnum() && twin->PGOptions->IsEnum()) {
      AlterEnumLabels(aKorrin, domain, twin);
    } else if (domain->PGOptions->IsRange() && twin->PGOptions->IsRange()) {
      AlterRange(aKorrin, domain, twin);
    } else if (domain->IsPGType()) {
      AlterTypeAttributes(aKorrin, domain, twin);
    } else if (!RebuildDomain(aKorrin, domain, twin)) {
      AlterDomainDefault(aKorrin, domain, twin);
      AlterDomainCheck(aKorrin, domain, twin);
    }
    if (aKorrin.Compares(coDescription) && domain->Description() != twin->Description())
      aKorrin.AddDescription(domain);
  }
}

namespace {

const TDomainCheck *FindCheck(const std::vector<TDomainCheck> &aChecks, const std::string &aName) {
  for (const TDomainCheck &check : aChecks)
    if (check.Name == aName)
      return &check;
  return nullptr;
}

void AlterDomainCheck(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget) {
  const std::string domain = "ALTER DOMAIN " + aMaster->ObjFullName();
  TStatement *statement = nullptr;
  auto alter = [&](const std::string &text) {
    statement = ForObj(aMaster, aKorrin.Exec().Add(text, stStatement, aMaster->ObjName(), dboDomain, odbAlter, ""));
  };
  // The checks read from a catalog are told apart by name; a changed one goes before it
  // comes back.
  for (const TDomainCheck &check : aTarget->Checks)
    if (const TDomainCheck *wanted = FindCheck(aMaster->Checks, check.Name); wanted == nullptr || !(*wanted == check))
      alter(domain + " DROP CONSTRAINT " + aTarget->QuoteIdent(check.Name));
  for (const TDomainCheck &check : aMaster->Checks)
    if (const TDomainCheck *present = FindCheck(aTarget->Checks, check.Name); present == nullptr || !(*present == check))
      alter(aMaster->AddCheckDef(check));

  // The one check of a domain read from a script.
  const TFldExtras &master = aMaster->Data().Extras();
  const TFldExtras &target = aTarget->Data().Extras();
  if (master.CheckDef != target.CheckDef) {
    // The old check goes first, or the domain would end up with both.
    if (!target.CheckDef.empty() && !target.CtrName.empty())
      alter(domain + " DROP CONSTRAINT " + aTarget->QuoteIdent(target.CtrName));
    if (!master.CheckDef.empty())
      alter(domain + " ADD" +
            (master.CtrName.empty() ? std::string() : " CONSTRAINT " + aMaster->QuoteIdent(master.CtrName)) +
            CheckClause(master.CheckDef));
  }
  if (statement != nullptr)
    aKorrin.AddWarning("Domain " + aMaster->ObjFullName() + ": Alter constraint", statement);
}

void AlterDomainDefault(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget) {
  const TFldData &master = aMaster->Data();
  const TFldData &target = aTarget->Data();
  const std::string domain = "ALTER DOMAIN " + aMaster->ObjFullName();
  auto alter = [&](const std::string &change) {
    ForObj(aMaster, aKorrin.Exec().Add(domain + change, stStatement, aMaster->ObjName(), dboDomain, odbAlter, ""));
  };
  if (master.DefValue() != target.DefValue())
    alter(master.DefValue().empty() ? std::string(" DROP DEFAULT") : " SET DEFAULT " + master.DefValue());
  if (master.Nullable != target.Nullable)
    alter(master.Nullable ? " DROP NOT NULL" : " SET NOT NULL");
}

// The target's table columns whose type is DOMAIN (or an array of it).
std::vector<TFldData *> ColumnsOfDomain(TCustomObjs &aObjs, const TDmnData &aDomain) {
  std::vector<TFldData *> columns;
  for (TDbObj *obj : aObjs.Tbl)
    for (const auto &fld : static_cast<TTblData *>(obj)->Flds)
      if (fld->GetObjCreated() && FindDomain(aObjs, *fld) == &aDomain)
        columns.push_back(fld.get());
  return columns;
}

// The target's table columns that hold values of TYPE: of the type itself or an array of
// it, of a domain over it, or of a composite type that holds it in an attribute.
std::vector<TFldData *> ColumnsHoldingType(TCustomObjs &aObjs, const TDmnData &aType) {
  std::unordered_set<const TDbObj *> holders{&aType};
  for (bool grew = true; grew;) {
    grew = false;
    for (TDbObj *obj : aObjs.Dmn) {
      auto *type = static_cast<TDmnData *>(obj);
      if (holders.count(type) != 0 || !type->GetObjCreated())
        continue;
      bool holds = holders.count(FindDomain(aObjs, type->Data())) != 0;
      for (const auto &attribute : type->PGOptions->Flds)
        holds = holds || holders.count(FindDomain(aObjs, *attribute)) != 0;
      if (holds) {
        holders.insert(type);
        grew = true;
      }
    }
  }
  std::vector<TFldData *> columns;
  for (TDbObj *obj : aObjs.Tbl)
    for (const auto &fld : static_cast<TTblData *>(obj)->Flds)
      if (fld->GetObjCreated() && holders.count(FindDomain(aObjs, *fld)) != 0)
        columns.push_back(fld.get());
  return columns;
}

std::string ArrayBrackets(const TFldData &aFld) {
  std::string text;
  for (const TArrayBound &bound : aFld.Extras().ArrayBounds)
    text += "[" + (bound.Upper != 0 ? std::to_string(bound.Upper) : std::string()) + "]";
  return text;
}

// Changes the type of a table column of the target to TYPE (converting its values when
// CONVERT).
// AOPERATION odbEmpty and odbRestore tell the dependency order that the column lets go of
// a type and takes it again.
void AlterColumnType(TCustomSQLExec &aExec, TFldData &aColumn, const std::string &aType, bool aConvert,
                     TDbOperation aOperation = odbAlter) {
  const std::string name = aColumn.QuoteIdent(aColumn.ObjName());
  ForObj(&aColumn, aExec.Add("ALTER TABLE " + aColumn.GetOwnObj()->ObjFullName() + " ALTER COLUMN " + name +
                                 " TYPE " + aType + (aConvert ? " USING " + name + "::" + aType : std::string()),
                             stStatement, aColumn.ObjName(), dboField, aOperation, aColumn.GetOwnName()));
}

bool RebuildDomain(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget) {
  const TFldData &master = aMaster->Data();
  const TFldData &target = aTarget->Data();
  if (master.FullTypeText() == target.FullTypeText())
    return false;
  // No ALTER DOMAIN changes the data type: the columns hold their values in the old base
  // type while the domain is made again, then take the new domain.
  const std::vector<TFldData *> columns = ColumnsOfDomain(aKorrin.Target(), *aTarget);
  for (TFldData *column : columns) {
    column->DoBeforeDrop(); // views, keys and indexes over it come back later in the run
    AlterColumnType(aKorrin.Exec(), *column, target.FieldTypeDef() + ArrayBrackets(*column), false);
  }
  aKorrin.Exec().Add(aTarget->DropDef(), stStatement, aTarget->ObjName(), dboDomain, odbDrop, "");
  aKorrin.Exec().Add(aMaster->Def(), stStatement, aMaster->ObjName(), dboDomain, odbCreate, "");
  for (TFldData *column : columns)
    AlterColumnType(aKorrin.Exec(), *column, aMaster->ObjFullName() + ArrayBrackets(*column), true);
  // Added after the columns took the domain: NOT VALID leaves their values unchecked.
  aMaster->AddNotValidChecks();
  return true;
}

} // namespace

std::vector<TFldData *> ReleaseDomain(TKorrin &aKorrin, TDmnData *aTarget) {
  // The base type without the domain's collation: the columns take the type's own.
  const std::vector<TFldData *> columns = ColumnsOfDomain(aKorrin.Target(), *aTarget);
  for (TFldData *column : columns) {
    column->DoBeforeDrop(); // views, keys and indexes over it come back later in the run
    AlterColumnType(aKorrin.Exec(), *column, aTarget->Data().FieldTypeDef() + ArrayBrackets(*column), false, odbEmpty);
  }
  ForObj(aTarget, aKorrin.Exec().Add(aTarget->DropDef(), stStatement, aTarget->ObjName(), dboDomain, odbDrop, ""));
  aTarget->SetObjCreated(false);
  // Privileges on the old domain went with it; the grants' step gives the master's again.
  for (const auto &link : aTarget->UseIn())
    if (link.Obj != nullptr && link.Obj->Is(TDbObjClass::Gnt))
      link.Obj->SetObjCreated(false);
  return columns;
}

void RemakeDomain(TKorrin &aKorrin, TDmnData *aMaster, const std::vector<TFldData *> &aColumns) {
  ForObj(aMaster, aKorrin.Exec().Add(aMaster->Def(), stStatement, aMaster->ObjName(), dboDomain, odbCreate, ""));
  // Over the same base type the values pass as they are; over another they are converted
  // (and the conversion is told as one that may lose values).
  const auto *target = dynamic_cast<const TDmnData *>(aMaster->RefObj());
  const bool sameBase = target != nullptr && target->Data().FieldTypeDef() == aMaster->Data().FieldTypeDef();
  for (TFldData *column : aColumns)
    AlterColumnType(aKorrin.Exec(), *column, aMaster->ObjFullName() + ArrayBrackets(*column), !sameBase,
                    sameBase ? odbRestore : odbAlter);
  aMaster->SetObjCreated(true);
  aMaster->AddNotValidChecks();
  // A domain made again has no comment yet.
  if (aKorrin.Compares(coDescription) && !aMaster->Description().empty())
    aKorrin.AddDescription(aMaster);
  aMaster->Remade = true;
}

namespace {

void AlterTypeAttributes(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget) {
  const TFldList &master = aMaster->PGOptions->Flds;
  const TFldList &target = aTarget->PGOptions->Flds;
  // A base type has no attributes to change.
  if (master.IsEmpty() && target.IsEmpty())
    return;
  const std::string type = "ALTER TYPE " + aMaster->ObjFullName();
  auto alter = [&](const std::string &change) {
    ForObj(aMaster, aKorrin.Exec().Add(type + change, stStatement, aMaster->ObjName(), dboDomain, odbAlter, ""));
  };
  // A dropped attribute's values go from every row that holds the type.
  std::vector<TFldData *> holding;
  bool holdingKnown = false;
  for (const auto &attribute : target) {
    if (master.Find(attribute->ObjName()) != nullptr)
      continue;
    TStatement *st = aKorrin.Exec().Add(type + " DROP ATTRIBUTE " + attribute->QuoteIdent(attribute->ObjName()), stStatement,
                                aMaster->ObjName(), dboDomain, odbAlter, "");
    ForObj(aMaster, st);
    if (st == nullptr)
      continue;
    if (!holdingKnown)
      holding = ColumnsHoldingType(aKorrin.Target(), *aTarget);
    holdingKnown = true;
    for (TFldData *column : holding)
      if (TDbObj *table = column->GetOwnObj())
        st->Hazards.push_back(TableHazard(THazardKind::DataLoss, *table, PlanObjectName(*column),
                                          "drops the attribute " + attribute->ObjName() + " of " +
                                              aTarget->ObjFullName() + " and its values in the column"));
  }
  std::vector<TFldData *> retyped;
  for (const auto &attribute : master) {
    const TFldData *twin = target.Find(attribute->ObjName());
    if (twin == nullptr) {
      attribute->CreateUsedDomain();
      alter(" ADD ATTRIBUTE " + attribute->QuoteIdent(attribute->ObjName()) + " " + attribute->FullTypeText());
    } else if (attribute->FullTypeText() != twin->FullTypeText()) {
      retyped.push_back(attribute.get());
    }
  }
  if (retyped.empty())
    return;
  // The server changes an attribute's type only while no table column holds the type
  // (CASCADE reaches typed tables alone): such columns hold their values as the type's
  // text meanwhile, and read them back in the new attribute types.
  const std::vector<TFldData *> columns = ColumnsOfDomain(aKorrin.Target(), *aTarget);
  for (TFldData *column : columns) {
    column->DoBeforeDrop(); // views, keys and indexes over it come back later in the run
    AlterColumnType(aKorrin.Exec(), *column, "text" + ArrayBrackets(*column), true);
  }
  for (TFldData *attribute : retyped) {
    attribute->CreateUsedDomain();
    alter(" ALTER ATTRIBUTE " + attribute->QuoteIdent(attribute->ObjName()) + " TYPE " + attribute->FullTypeText());
  }
  for (TFldData *column : columns)
    AlterColumnType(aKorrin.Exec(), *column, aMaster->ObjFullName() + ArrayBrackets(*column), true);
}

} // namespace

void DropDomains(TKorrin &aKorrin) {
  auto surplus = [](TDbObj *domain) {
    return !domain->CompExclude && domain->RefObj() == nullptr && domain->GetObjCreated();
  };
  // Views over a domain that goes are rebuilt right after it, when the master has them.
  for (TDbObj *domain : aKorrin.Target().Dmn) {
    if (!surplus(domain))
      continue;
    for (const auto &link : domain->UseIn())
      if (link.Obj != nullptr && link.Obj->Is(TDbObjClass::Viw) &&
          aKorrin.Master().Viw.Contains(link.Obj->ObjKeyDef()))
        static_cast<TViwData *>(link.Obj)->SetReCreate(true);
  }
  bool started = false;
  for (TDbObj *domain : aKorrin.Target().Dmn) {
    if (!surplus(domain))
      continue;
    if (!started)
      aKorrin.Exec().AddComment("/* Drop domains... */");
    started = true;
    domain->DropDependDef();
  }
  for (TDbObj *obj : aKorrin.Target().Viw) {
    auto *view = static_cast<TViwData *>(obj);
    if (!view->ReCreate())
      continue;
    view->DropDependDef();
    if (auto *master = static_cast<TViwData *>(view->RefObj())) {
      master->CreateDependDef();
      view->SetCurrentDefinition(master->CurrentDefinition());
      master->SetReCreate(false);
    }
    view->SetReCreate(false);
  }
}

void CreateConversions(TKorrin &aKorrin) {
  for (TDbObj *conversion : aKorrin.Master().Cnv)
    if (!conversion->CompExclude && conversion->RefObj() == nullptr &&
        !conversion->GetObjCreated())
      conversion->CreateDependDef();
}

void AlterConversions(TKorrin &aKorrin) {
  for (TDbObj *conversion : aKorrin.Master().Cnv) {
    TDbObj *twin = conversion->RefObj();
    if (conversion->CompExclude || twin == nullptr || conversion->Def() == twin->Def())
      continue;
    twin->DropDependDef();
    conversion->CreateDependDef();
  }
}

void DropConversions(TKorrin &aKorrin) {
  for (TDbObj *conversion : aKorrin.Target().Cnv)
    if (!conversion->CompExclude && conversion->RefObj() == nullptr &&
        conversion->GetObjCreated())
      conversion->DropDependDef();
}

} // namespace vex
