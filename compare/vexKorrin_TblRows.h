#pragma once
// Tables rebuilt with their rows. A table that becomes partitioned, stops being partitioned
// or is partitioned by another key cannot be changed in place; it is made again, and its
// rows come along in the same transaction:
//
//   1. the columns the master lacks are dropped (each its own statement: their values go);
//      the dependants of the table and of the partitions that stay in its tree go (views,
//      keys, indexes, triggers, foreign keys that reference it), partitions that the master
//      moves elsewhere are detached with their rows;
//   2. the old table is renamed out of the way, and with it the partitions of its tree whose
//      names the master's tree uses, and the sequences that go with it;
//   3. the master's table is created under its own name, then its partitions from the
//      master's definitions (tables of the target that the master makes partitions of it
//      are attached), so that rows find their partition;
//   4. INSERT INTO the new table SELECT the columns both have FROM the old one; a row that
//      no partition accepts fails the statement, and with it the script, which runs in one
//      transaction and so leaves the target as it was; the server's message names the table;
//   5. sequences keep their position: one the master keeps is given to the new column, a
//      new serial or identity column goes on after the values its old sequence gave out;
//   6. the old table, its rows copied, is dropped with its partitions and sequences.
//
// Keys, indexes, triggers, views, rules, policies, grants and comments come back from the
// master's definitions in the steps that follow, under their own names.
//
// Every statement of the rebuild is recorded as a change (odbAlter) of the table: the table
// and its rows stay, so none of them is the drop of a table that holds rows.

namespace vex {

class TKorrin;

// Tables whose partitioning changes are made again with their rows, before new tables.
void RebuildRepartitioned(TKorrin &aKorrin);

} // namespace vex
