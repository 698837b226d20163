// The replica identity of tables: what a table's UPDATE and DELETE records carry for
// logical replication (ALTER TABLE ... REPLICA IDENTITY DEFAULT, FULL, NOTHING or USING
// INDEX). It is a property of the table, set once the table and its indexes and keys are in
// place: the step runs last but for the event triggers, so the index it names exists
// whatever else the dependency order moves.

#include "kinds/vexComp_Tbl.h"
#include "compare/vexKorrin.h"

namespace vex {

void TKorrin::AlterReplicaIdentities() {
  // A table or index this run made (again) starts without being, or having, an identity.
  const std::unordered_set<const TDbObj *> created = CreatedInScript();
  bool started = false;
  for (TDbObj *obj : Master().Tbl) {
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
      const TDbObj *index = Master().Idx.Find(key);
      if (index == nullptr)
        index = Master().Ctr.Find(key);
      if (index != nullptr && created.count(index))
        present.clear();
    }
    if (master->ReplicaIdentityDef() == present)
      continue;
    if (!started)
      AddGroupComment("Replica identity...");
    started = true;
    ForObj(master, Exec().Add("ALTER TABLE " + master->ObjFullName() + " REPLICA IDENTITY " + master->ReplicaIdentityDef(),
                              stStatement, master->ObjName(), dboTable, odbAlter, ""));
  }
  if (started)
    AddSeparator();
}

} // namespace vex
