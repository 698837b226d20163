// Comparer steps for operators and operator classes: the missing are created, those that
// differ dropped and made again, the surplus dropped.

#include "compare/vexKorrin_Opr.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Opr.h"

namespace vex {

namespace {

bool Surplus(const TDbObj *obj) {
  return !obj->CompExclude && obj->RefObj() == nullptr && obj->GetObjCreated();
}

bool Missing(const TDbObj *obj) {
  return !obj->CompExclude && obj->RefObj() == nullptr && !obj->GetObjCreated();
}

bool Changed(const TDbObj *obj) {
  return !obj->CompExclude && obj->RefObj() != nullptr && obj->Def() != obj->RefObj()->Def();
}

// A paired object whose target copy an earlier drop took along as a dependant.
bool DroppedAsDependant(const TDbObj *obj) {
  return !obj->CompExclude && obj->RefObj() != nullptr && !obj->GetObjCreated();
}

} // namespace

void CreateOperators(TKorrin &aKorrin) {
  for (TDbObj *op : aKorrin.Master().Opr)
    if (Missing(op))
      op->CreateDependDef();
}

void AlterOperators(TKorrin &aKorrin) {
  for (TDbObj *op : aKorrin.Master().Opr) {
    if (Changed(op))
      op->RefObj()->DropDependDef();
    else if (!DroppedAsDependant(op))
      continue;
    op->CreateDependDef();
  }
}

void DropOperators(TKorrin &aKorrin) {
  for (TDbObj *op : aKorrin.Target().Opr)
    if (Surplus(op))
      op->DropDependDef();
}

void CreateOperatorClasses(TKorrin &aKorrin) {
  for (TDbObj *opClass : aKorrin.Master().Opc)
    if (Missing(opClass))
      opClass->CreateDependDef();
}

void AlterOperatorClasses(TKorrin &aKorrin) {
  for (TDbObj *opClass : aKorrin.Master().Opc) {
    if (Changed(opClass))
      opClass->RefObj()->DropDependDef();
    else if (!DroppedAsDependant(opClass))
      continue;
    opClass->CreateDependDef();
  }
}

void DropOperatorClasses(TKorrin &aKorrin) {
  for (TDbObj *opClass : aKorrin.Target().Opc)
    if (Surplus(opClass))
      opClass->DropDependDef();
}

} // namespace vex
