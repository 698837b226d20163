#pragma once
// The comparer's steps for the forms of a table: persistence, storage parameters,
// partitions attached, detached and moved to other bounds with their rows, inheritance;
// and the identity and generated forms of columns.

#include "kinds/vexComp_Tbl.h"

#include <vector>

namespace vex {

class TKorrin;

// Persistence, storage parameters, partition and inheritance of a table in both.
void AlterTableForm(TKorrin &aKorrin, TTblData &aMaster, TTblData &aTarget);

// SET LOGGED / SET UNLOGGED of the tables AMASTERS lists, in foreign-key order.
void AlterTableLogging(TKorrin &aKorrin, const std::vector<TTblData *> &aMasters);

// Partitions whose bound changes leave their parents before new partitions come.
void DetachReboundPartitions(TKorrin &aKorrin);

// Under a range or list key, the partitions whose bound changes and the default partition
// (when anything of the tree changes) leave the tree with their rows held in a table
// aside; ReturnHeldRows gives the rows to the parent, which routes them, once every
// partition stands in its new bound.
void HoldRowsOfRepartitionedTrees(TKorrin &aKorrin);
void ReturnHeldRows(TKorrin &aKorrin);

// Identity and generation of a column in both: what must go before the column's other
// changes, what comes after them; a generated column whose expression changes is made
// again (true).
void DropColumnForm(TKorrin &aKorrin, TTblData &aTable, TFldData &aMaster, TFldData &aTarget);
void AlterColumnForm(TKorrin &aKorrin, TTblData &aTable, TFldData &aMaster, TFldData &aTarget);
bool RebuildGeneratedColumn(TKorrin &aKorrin, TTblData &aTable, TFldData &aMaster, TFldData &aTarget);

} // namespace vex
