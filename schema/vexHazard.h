#pragma once
// What a statement of a change script puts at risk: its hazards, each naming the object
// at risk and the rows at stake.

#include <cstdint>
#include <string>

namespace vex {

// What a statement puts at risk.
enum class THazardKind : std::uint8_t {
  DataLoss,         // rows or values go: a drop, a narrowing type change, a restart
  Rewrite,          // the server rewrites the whole table
  Lock,             // ACCESS EXCLUSIVE on a table that holds rows
  NonTransactional, // cannot be undone by rolling back
};

// "data_loss", "rewrite", "lock", "non_transactional".
const char *HazardKindName(THazardKind kind);

// The rows of a table that a hazard puts at stake: counted exactly for a small table, the
// catalog's estimate for a large one.
struct TRowsAtStake {
  std::int64_t Count = -1; // -1: not known (not counted yet, or nothing the catalog knows)
  bool Estimated = false;
};

struct THazard {
  THazardKind Kind = THazardKind::DataLoss;
  std::string Object; // what is at risk, as schema.name (a column as schema.table.column)
  std::string Reason; // what the statement does to it
  // The table whose rows are at stake, as schema and name; empty when no table is.
  std::string TableSchema, TableName;
  TRowsAtStake Rows;

  bool HasTable() const { return !TableName.empty(); }
};

class TDbObj;

// How a plan names OBJ: schema.name, a column as schema.table.column.
std::string PlanObjectName(const TDbObj &obj);

} // namespace vex
