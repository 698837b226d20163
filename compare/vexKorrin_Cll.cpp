// Comparer steps for collations: the missing are created, those that differ made again
// while the columns, domains and types that hold them let go of them, the surplus dropped.

#include "compare/vexKorrin_Cll.h"

#include "compare/vexKorrin.h"
#include "compare/vexKorrin_Dmn.h"
#include "kinds/vexComp_Cll.h"
#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Tbl.h"

#include <utility>
#include <vector>

namespace vex {

namespace {

// The target's table columns that are declared with the collation COLLATION.
std::vector<TFldData *> ColumnsWithCollation(TCustomObjs &aObjs, const TDbObj &aCollation) {
  std::vector<TFldData *> columns;
  for (TDbObj *obj : aObjs.Tbl) {
    if (!obj->GetObjCreated())
      continue;
    for (const auto &fld : static_cast<TTblData *>(obj)->Flds) {
      const TFldExtras &extras = fld->Extras();
      if (fld->GetObjCreated() && !fld->Inherited && extras.Collation == aCollation.ObjName() &&
          extras.CollationSchema == aCollation.Schema() && fld->FieldType != iftDomain)
        columns.push_back(fld.get());
    }
  }
  return columns;
}

bool UsesCollation(const TFldData &aFld, const TDbObj &aCollation) {
  const TFldExtras &extras = aFld.Extras();
  return extras.Collation == aCollation.ObjName() && extras.CollationSchema == aCollation.Schema();
}

// The target's domains declared with the collation COLLATION.
std::vector<TDmnData *> DomainsWithCollation(TCustomObjs &aObjs, const TDbObj &aCollation) {
  std::vector<TDmnData *> domains;
  for (TDbObj *obj : aObjs.Dmn) {
    auto *domain = static_cast<TDmnData *>(obj);
    if (domain->GetObjCreated() && !domain->IsPGType() && UsesCollation(domain->Data(), aCollation))
      domains.push_back(domain);
  }
  return domains;
}

// The target's types that hold the collation COLLATION in what no ALTER can change: a
// composite type's attribute, a range type's subtype.
std::vector<TDmnData *> TypesWithCollation(TCustomObjs &aObjs, const TDbObj &aCollation) {
  std::vector<TDmnData *> types;
  const std::string qualified = aCollation.ObjFullName();
  for (TDbObj *obj : aObjs.Dmn) {
    auto *type = static_cast<TDmnData *>(obj);
    if (!type->GetObjCreated() || !type->IsPGType())
      continue;
    bool uses = type->PGOptions->RangeCollation == qualified || type->PGOptions->RangeCollation == aCollation.ObjName();
    for (const auto &attribute : type->PGOptions->Flds)
      uses = uses || UsesCollation(*attribute, aCollation);
    if (uses)
      types.push_back(type);
  }
  return types;
}

} // namespace

void CreateCollations(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *collation : aKorrin.Master().Cll) {
    if (collation->CompExclude || collation->GetObjCreated())
      continue;
    if (!started)
      aKorrin.AddGroupComment("Create collations...");
    started = true;
    collation->CreateDependDef();
    if (aKorrin.Compares(coDescription) && !collation->Description().empty())
      aKorrin.AddDescription(collation);
  }
  if (started)
    aKorrin.AddSeparator();
}

void AlterCollations(TKorrin &aKorrin) {
  for (TDbObj *master : aKorrin.Master().Cll) {
    TDbObj *target = master->RefObj();
    if (master->CompExclude || target == nullptr || !target->GetObjCreated())
      continue;
    const bool remade = master->Def() != target->Def();
    if (remade) {
      // The target's columns keep their values under the default collation while the
      // collation is made again, then take it back. The two changes are recorded as the
      // column letting go of the collation and taking it again, so that the dependency
      // order puts the first before the drop and the second after the create.
      const std::vector<TFldData *> columns = ColumnsWithCollation(aKorrin.Target(), *target);
      auto alterColumn = [&](TFldData &column, const std::string &collate, TDbOperation operation) {
        const std::string type = column.FullTypeText();
        ForObj(&column, aKorrin.Exec().Add("ALTER TABLE " + column.GetOwnObj()->ObjFullName() + " ALTER COLUMN " +
                                       column.QuoteIdent(column.ObjName()) + " TYPE " +
                                       type.substr(0, type.size() - column.CollateClause().size()) + collate,
                                   stStatement, column.ObjName(), dboField, operation, column.GetOwnName()));
      };
      // A type that holds the collation where no ALTER reaches would have to be made
      // again with every column of it: refused rather than dropped with its values.
      if (const std::vector<TDmnData *> types = TypesWithCollation(aKorrin.Target(), *target); !types.empty()) {
        aKorrin.ReportError("The collation " + target->ObjFullName() + " would have to be made again, but the type " +
                    types.front()->ObjFullName() + " holds it");
        continue;
      }
      for (TFldData *column : columns) {
        column->DoBeforeDrop(); // views, keys and indexes over it come back later in the run
        alterColumn(*column, " COLLATE pg_catalog.\"default\"", odbEmpty);
      }
      // A domain cannot change its collation: its columns pass to its base type while the
      // domain is dropped and made again after the collation.
      std::vector<std::pair<TDmnData *, std::vector<TFldData *>>> domains;
      for (TDmnData *domain : DomainsWithCollation(aKorrin.Target(), *target))
        domains.emplace_back(domain, ReleaseDomain(aKorrin, domain));
      target->DropDependDef();
      master->CreateDependDef();
      for (TFldData *column : columns)
        alterColumn(*column, column->CollateClause(), odbRestore);
      for (auto &[domain, domainColumns] : domains)
        if (auto *twin = dynamic_cast<TDmnData *>(domain->RefObj()); twin != nullptr && !twin->CompExclude)
          RemakeDomain(aKorrin, twin, domainColumns);
    }
    // A collation made again has no comment yet.
    if (aKorrin.Compares(coDescription) &&
        (remade ? !master->Description().empty() : master->Description() != target->Description()))
      aKorrin.AddDescription(master);
  }
}

void DropCollations(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *collation : aKorrin.Target().Cll) {
    if (collation->CompExclude || collation->RefObj() != nullptr || !collation->GetObjCreated())
      continue;
    if (!started)
      aKorrin.AddGroupComment("Drop collations...");
    started = true;
    collation->DropDependDef();
  }
  if (started)
    aKorrin.AddSeparator();
}

} // namespace vex
