// The comparer's steps for casts: a cast that is gone or changed is dropped first, and the
// master's are created once the routines they use are in place.

#include "compare/vexKorrin_Cst.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Cst.h"

namespace vex {

void DropCasts(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *cast : aKorrin.Target().Cst) {
    if (cast->CompExclude || !cast->GetObjCreated())
      continue;
    const TDbObj *twin = cast->RefObj();
    if (twin != nullptr && twin->Def() == cast->Def())
      continue;
    if (!started)
      aKorrin.AddGroupComment("Drop casts...");
    started = true;
    cast->DropDependDef();
  }
  if (started)
    aKorrin.AddSeparator();
}

void CreateCasts(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *cast : aKorrin.Master().Cst) {
    if (cast->CompExclude)
      continue;
    const TDbObj *twin = cast->RefObj();
    if (cast->GetObjCreated()) {
      if (aKorrin.Compares(coDescription) && twin != nullptr && twin->Description() != cast->Description())
        aKorrin.AddDescription(cast);
      continue;
    }
    if (!started)
      aKorrin.AddGroupComment("Create casts...");
    started = true;
    cast->CreateDependDef();
    if (aKorrin.Compares(coDescription) && !cast->Description().empty())
      aKorrin.AddDescription(cast);
  }
  if (started)
    aKorrin.AddSeparator();
}

} // namespace vex
