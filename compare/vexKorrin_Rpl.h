#pragma once
// The replica identity of tables: what a table's UPDATE and DELETE records carry for
// logical replication (ALTER TABLE ... REPLICA IDENTITY DEFAULT, FULL, NOTHING or USING
// INDEX). It is a property of the table, set once the table and its indexes and keys are in
// place: the step runs last but for the event triggers, so the index it names exists
// whatever else the dependency order moves.

namespace vex {

class TKorrin;

void AlterReplicaIdentities(TKorrin &aKorrin);  // last but for the event triggers

} // namespace vex
