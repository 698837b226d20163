// Comparer steps for operator families: the missing are created, the members of those in
// both dropped and added one by one, the surplus dropped.

#include "compare/vexKorrin_Opf.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Opf.h"

namespace vex {

void CreateOperatorFamilies(TKorrin &aKorrin) {
  for (TDbObj *family : aKorrin.Master().Opf)
    if (!family->CompExclude && !family->GetObjCreated())
      family->CreateDependDef();
}

void AlterOperatorFamilies(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Opf) {
    auto *master = static_cast<TOpfData *>(obj);
    if (master->CompExclude)
      continue;
    const auto *target = static_cast<const TOpfData *>(master->RefObj());
    // A family this run has made has no members yet; of a family in both, the target's
    // members that the master lacks or holds otherwise go first.
    auto alter = [&](const std::string &text) {
      ForObj(master, aKorrin.Exec().Add(text, stStatement, master->ObjName(), dboOperatorFamily, odbAlter, ""));
    };
    if (target != nullptr)
      for (const TOpfMember &member : target->Members)
        if (const TOpfMember *wanted = master->FindMember(member.KeyDef()); wanted == nullptr || !(*wanted == member))
          alter(master->DropMemberDef(member));
    bool prepared = false;
    for (const TOpfMember &member : master->Members) {
      const TOpfMember *found = target != nullptr ? target->FindMember(member.KeyDef()) : nullptr;
      if (found != nullptr && *found == member)
        continue;
      if (!prepared)
        master->DoBeforeCreate(); // the operators and routines it names
      prepared = true;
      alter(master->AddMemberDef(member));
    }
    if (aKorrin.Compares(coDescription) && master->Description() != (target != nullptr ? target->Description() : ""))
      aKorrin.AddDescription(master);
  }
}

void DropOperatorFamilies(TKorrin &aKorrin) {
  for (TDbObj *family : aKorrin.Target().Opf)
    if (!family->CompExclude && family->RefObj() == nullptr && family->GetObjCreated())
      family->DropDependDef();
}

} // namespace vex
