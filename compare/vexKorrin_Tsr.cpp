// Comparer steps for text search dictionaries and configurations: changed in place where ALTER
// can, else dropped and made again; the indexes over a configuration changed in place rebuilt.

#include "compare/vexKorrin_Tsr.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Tsr.h"

#include <algorithm>
#include <vector>

namespace vex {

namespace {

// The target's indexes over expressions that name CONFIGURATION, added to INDEXES once
// each. Those the comparison leaves as they are keep entries made under the old mappings.
void AddIndexesOver(const TDbObj &configuration, std::vector<TDbObj *> &indexes) {
  for (const TDependObj &link : configuration.UseIn())
    if (link.Obj != nullptr && link.Obj->Is(TDbObjClass::Idx) &&
        std::find(indexes.begin(), indexes.end(), link.Obj) == indexes.end())
      indexes.push_back(link.Obj);
}

} // namespace

void CreateTextSearchObjects(TKorrin &aKorrin) {
  bool started = false;
  std::vector<TDbObj *> stale; // the target's indexes over configurations changed in place
  auto start = [&] {
    if (!started)
      aKorrin.AddGroupComment("Create text search dictionaries and configurations...");
    started = true;
  };
  auto describe = [&](TDbObj &master, const TDbObj *target, bool made) {
    if (aKorrin.Compares(coDescription) &&
        (made ? !master.Description().empty() : master.Description() != target->Description()))
      aKorrin.AddDescription(&master);
  };
  for (TDbObj *obj : aKorrin.Master().Tsd) {
    auto *master = static_cast<TTsdData *>(obj);
    auto *target = static_cast<TTsdData *>(master->RefObj());
    if (master->CompExclude)
      continue;
    if (target != nullptr && target->GetObjCreated()) {
      if (master->TemplateText() == target->TemplateText()) {
        if (const std::string alter = master->OptionsAlterDef(*target); !alter.empty()) {
          start();
          ForObj(master, aKorrin.Exec().Add(alter, stStatement, master->ObjName(), dboTextSearchDictionary, odbAlter, ""));
          for (const TDependObj &link : target->UseIn())
            if (link.Obj != nullptr && link.Obj->Is(TDbObjClass::Tsc))
              AddIndexesOver(*link.Obj, stale);
        }
        describe(*master, target, false);
        continue;
      }
      start();
      target->DropDependDef(); // its configurations first
    }
    start();
    master->SetObjCreated(false);
    master->CreateDependDef();
    describe(*master, target, true);
  }
  for (TDbObj *obj : aKorrin.Master().Tsc) {
    auto *master = static_cast<TTscData *>(obj);
    auto *target = static_cast<TTscData *>(master->RefObj());
    if (master->CompExclude)
      continue;
    const bool kept = target != nullptr && target->GetObjCreated() && master->ParserText() == target->ParserText();
    if (!kept && target != nullptr && target->GetObjCreated()) {
      start();
      target->DropDependDef(); // the indexes and columns that use it first
    }
    if (!kept) {
      start();
      master->SetObjCreated(false);
      master->CreateDependDef();
    }
    const std::vector<std::string> mappings = master->MappingDefs(kept ? target : nullptr);
    if (!mappings.empty())
      start();
    // The mappings of a configuration just made are part of making it: they follow the
    // dictionaries it uses, not the target's configuration that is gone.
    for (const std::string &text : mappings)
      ForObj(master, aKorrin.Exec().Add(text, stStatement, master->ObjName(), dboTextSearchConfiguration,
                                kept ? odbAlter : odbSet, ""));
    if (kept && !mappings.empty())
      AddIndexesOver(*target, stale);
    describe(*master, target, !kept);
  }
  // An index over a changed configuration holds what the old one made of its rows: rebuilt,
  // it answers as its expression does now. One that is made again, or dropped, needs none.
  for (TDbObj *index : stale) {
    const TDbObj *twin = index->RefObj();
    if (index->CompExclude || !index->GetObjCreated() || twin == nullptr || twin->Def() != index->Def())
      continue;
    ForObj(index, aKorrin.Exec().Add("REINDEX INDEX " + index->ObjFullName(), stStatement, index->ObjName(), dboIndex,
                             odbAlter, index->GetTblName()));
  }
  if (started)
    aKorrin.AddSeparator();
}

void DropTextSearchObjects(TKorrin &aKorrin) {
  bool started = false;
  auto drop = [&](TObjList &list) {
    for (TDbObj *obj : list) {
      if (obj->CompExclude || obj->RefObj() != nullptr || !obj->GetObjCreated())
        continue;
      if (!started)
        aKorrin.AddGroupComment("Drop text search configurations and dictionaries...");
      started = true;
      obj->DropDependDef();
    }
  };
  drop(aKorrin.Target().Tsc);
  drop(aKorrin.Target().Tsd);
  if (started)
    aKorrin.AddSeparator();
}

} // namespace vex
