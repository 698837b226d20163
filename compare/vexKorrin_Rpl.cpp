// The replica identity of tables: what a table's UPDATE and DELETE records carry for
// logical replication (ALTER TABLE ... REPLICA IDENTITY DEFAULT, FULL, NOTHING or USING
// INDEX). It is a property of the table, set once the table and its indexes and keys are in
// place: the step runs last but for the event triggers, so the index it names exists
// whatever else the dependency order moves.

#include "compare/vexKorrin_Rpl.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Tbl.h"

namespace vex {

void AlterReplicaIdentities(TKorrin &aKorrin) {
  // A table or index this run made (again) starts without being, or having, an identity.
  const std::unordered_set<const TDbObj *> created = aKorrin.CreatedInScript();
  bool started = false;
  for (TDbObj *obj : aKorrin.Master().Tbl) {
    auto *master = static_cast<TTblData *>(obj);
    const auto *target = static_cast<const TTblData *>(master->RefObj());
    if (master->CompExclude || !master->GetObjCreated())
      continue;
    std::string present = target != nullptr && !created.count(master) ? target->ReplicaIdentityDef() : "DEFAULT";
    if (master->ReplicaIdentity == 'i') {
      // The index the identity named is gone: nothing makes that state again.
      if (master->ReplicaIndex.empty())
        continue;
      const std::string key = SchemaQualify(master->Schema(), SchemaQualify(master->ObjName(), master->ReplicaIndex.str()));
      const TDbObj *index = aKorrin.Master().Idx.Find(key);
      if (index == nullptr)
        index = aKorrin.Master().Ctr.Find(key);
      if (index != nullptr && created.count(index))
        present.clear();
    }
    if (master->ReplicaIdentityDef() == present)
      continue;
    if (!started)
      aKorrin.AddGroupComment("Replica identity...");
    started = true;
    ForObj(master, aKorrin.Exec().Add("ALTER TABLE " + master->ObjFullName() + " REPLICA IDENTITY " + master->ReplicaIdentityDef(),
                              stStatement, master->ObjName(), dboTable, odbAlter, ""));
  }
  if (started)
    aKorrin.AddSeparator();
}

} // namespace vex
