#pragma once
// What a change plan does, told to people and to machines: the rows its hazards put at
// stake (counted on the target), a summary by kind and operation with every hazard, the
// plan as JSON, and the hazards as comment lines for the head of khac.sql.

#include "script/vexChangePlan.h"
#include "script/vexOnlinePlan.h"

#include <string>
#include <vector>

namespace vex {
class TPqConnection;
}

namespace kelm {

// Tables of up to this size are counted row by row; larger ones give the catalog's
// estimate (reltuples), and the hazard says so.
inline constexpr long long kExactCountBytes = 64LL * 1024 * 1024;

// Fills in the rows of every hazard of PLAN that names a table, read on TARGET before
// anything is applied. A hazard on rows of a table that is counted empty is left out: it
// puts nothing at stake. A table the target lacks, or may not read, stays "not known".
void CountRowsAtStake(vex::TPqConnection &target, vex::TChangePlan &plan);

// "1,000 rows (exact)", "about 2,500,000 rows (estimate)", "rows not known".
std::string RowsText(const vex::TRowsAtStake &rows);

// One line per hazard: "data_loss public.orders.amount: <reason>; 1,000 rows (exact)
// [statement 3]".
std::vector<std::string> HazardLines(const vex::TChangePlan &plan);

// The summary for standard error: the number of statements, the counts by kind and
// operation, then every hazard.
std::string PlanSummary(const vex::TChangePlan &plan);

// The online form's steps for standard error: "Online steps: N in M phases", then one line
// per step with its phase and lock class.
std::string OnlinePlanSummary(const vex::TOnlinePlan &plan);

// The plan as JSON: {"version": 1, "statements": [...], "summary": {...}}.
std::string PlanJson(const vex::TChangePlan &plan);

// TEXT as a JSON string, quotes included.
std::string JsonString(const std::string &text);

// The hazards as block comments, for the head of a saved script; none without hazards.
std::vector<std::string> HazardComments(const vex::TChangePlan &plan);

} // namespace kelm
