// The comparer's steps for casts: a cast that is gone or changed is dropped first, and the
// master's are created once the routines they use are in place.

#include "kinds/vexComp_Cst.h"
#include "compare/vexKorrin.h"

namespace vex {

void TKorrin::DropCasts() {
  bool started = false;
  for (TDbObj *cast : Target().Cst) {
    if (cast->CompExclude || !cast->GetObjCreated())
      continue;
    const TDbObj *twin = cast->RefObj();
    if (twin != nullptr && twin->Def() == cast->Def())
      continue;
    if (!started)
      AddGroupComment("Drop casts...");
    started = true;
    cast->DropDependDef();
  }
  if (started)
    AddSeparator();
}

void TKorrin::CreateCasts() {
  bool started = false;
  for (TDbObj *cast : Master().Cst) {
    if (cast->CompExclude)
      continue;
    const TDbObj *twin = cast->RefObj();
    if (cast->GetObjCreated()) {
      if (Compares(coDescription) && twin != nullptr && twin->Description() != cast->Description())
        AddDescription(cast);
      continue;
    }
    if (!started)
      AddGroupComment("Create casts...");
    started = true;
    cast->CreateDependDef();
    if (Compares(coDescription) && !cast->Description().empty())
      AddDescription(cast);
  }
  if (started)
    AddSeparator();
}

} // namespace vex
