// Comments that no kind's own steps write: those of new schemas, of routines and triggers
// whose definition stayed the same or that are new, of constraints and of view columns.
// A comment another step wrote already is written once more, which does no harm.

#include "compare/vexKorrin_Dsc.h"

#include "compare/vexKorrin.h"

namespace vex {

void DescribeUnchangedObjects(TKorrin &aKorrin) {
  if (!aKorrin.Compares(coDescription))
    return;
  auto describe = [&](TDbObj *obj) {
    if (obj->CompExclude)
      return;
    const TDbObj *twin = obj->RefObj();
    const std::string before = twin != nullptr ? twin->Description() : std::string();
    if (obj->Description() != before)
      aKorrin.AddDescription(obj);
  };
  for (TObjList *list : {&aKorrin.Master().Sch, &aKorrin.Master().Prc, &aKorrin.Master().Ctr, &aKorrin.Master().Trg})
    for (TDbObj *obj : *list)
      if (obj->GetObjCreated())
        describe(obj);
  // A view's columns exist with the view.
  for (TDbObj *view : aKorrin.Master().Viw)
    if (!view->CompExclude && view->GetObjCreated())
      for (TDbObj *column : view->GetFieldObjs())
        describe(column);
}

} // namespace vex
