// The comparer's steps for constraints: changed and surplus keys are dropped, and the
// master's keys created kind by kind, foreign keys after the keys they reference.

#include "compare/vexKorrin_Ctr.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Ctr.h"

#include <array>

namespace vex {

namespace {

bool KindCompared(const TCtrData &ctr, TCmpObjSetType kinds) {
  switch (ctr.ctType()) {
  case ctPKey: return InSet(kinds, coPrimaryKey);
  case ctUnique:
  case ctExclude: return InSet(kinds, coUnique);
  case ctFKey: return InSet(kinds, coForeignKey);
  case ctCheck:
  case ctDefault:
  case ctNotNull: return InSet(kinds, coCheck);
  default: return false;
  }
}

} // namespace

void DropKeys(TKorrin &aKorrin) {
  const TObjList &list = aKorrin.Target().Ctr;
  // Backwards, so that within a table later keys go before earlier ones.
  for (int i = list.Count() - 1; i >= 0; --i) {
    auto *ctr = static_cast<TCtrData *>(list.Objects(i));
    if (!KindCompared(*ctr, aKorrin.CompareObjects()))
      continue;
    if (TDbObj *twin = ctr->RefObj(); twin != nullptr && twin->Def() == ctr->Def())
      continue;
    if (ctr->GetObjCreated())
      ctr->DropDependDef(); // marks the master twin as still to be created
  }
}

void CreateKeys(TKorrin &aKorrin, bool aDefaults) {
  struct TKeyGroup {
    std::array<TConstraintType, 2> types;
    int typeCount;
    bool condition;
    const char *comment;
  };
  const bool checks = aKorrin.Compares(coCheck);
  const TKeyGroup groups[] = {
      {{ctNotNull, ctNotNull}, 1, checks, "Create check(not null)..."},
      {{ctPKey, ctPKey}, 1, aKorrin.Compares(coPrimaryKey), "Create Primary Key..."},
      {{ctUnique, ctUnique}, 1, aKorrin.Compares(coUnique), "Create Unique..."},
      {{ctExclude, ctExclude}, 1, aKorrin.Compares(coUnique), "Create Exclusion..."},
      {{ctFKey, ctFKey}, 1, aKorrin.Compares(coForeignKey), "Create Foreign Key..."},
      {{ctCheck, ctNotNull}, 2, checks, "Create Check..."},
      {{ctDefault, ctDefault}, 1, checks, "Create Default..."},
  };
  // The first pass creates every type but defaults, the second defaults only.
  auto inPass = [&](TConstraintType t) { return (t == ctDefault) == aDefaults; };

  for (size_t g = 0; g < std::size(groups); ++g) {
    const TKeyGroup &group = groups[g];
    if (!group.condition)
      continue;
    bool created = false;
    for (TDbObj *obj : aKorrin.Master().Ctr) {
      auto *ctr = static_cast<TCtrData *>(obj);
      const bool ofGroup = ctr->ctType() == group.types[0] ||
                           (group.typeCount == 2 && ctr->ctType() == group.types[1]);
      if (!ofGroup || !inPass(ctr->ctType()) || ctr->CompExclude || ctr->GetObjCreated())
        continue;
      if (!created) {
        aKorrin.AddGroupComment(group.comment);
        if (ctr->ctType() == ctFKey)
          aKorrin.Exec().AddReConnect();
      }
      ctr->CreateDependDef();
      created = true;
    }
    if (created && g == std::size(groups) - 1)
      aKorrin.AddSeparator();
  }
}

} // namespace vex
