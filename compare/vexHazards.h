#pragma once
// What each statement of a change script puts at risk: data loss, a table rewrite, a long
// ACCESS EXCLUSIVE lock. The comparison's steps mark what only they know (an enum type
// rebuilt without some of its labels); MarkHazards reads every statement once the script
// is written, while the objects it names are still there, and adds the rest.
//
// Rows are not counted here: a hazard names the table whose rows are at stake, and the
// plan counts them on the target.

#include "schema/vexHazard.h"

#include <string>

namespace vex {

class TCustomSQLExec;
class TDbObj;
class TStatement;

// Adds to each enabled statement of EXEC the hazards that its kind, operation, object and
// text show.
void MarkHazards(TCustomSQLExec &exec);

// A hazard of KIND on TABLE's rows (schema and name of TABLE), for OBJECT.
THazard TableHazard(THazardKind kind, const TDbObj &table, const std::string &object, const std::string &reason);

// What converting a column's values from type FROM to type TO (format_type texts, with
// array brackets and collation as ALTER COLUMN ... TYPE takes them) does to them.
struct TTypeChange {
  bool Lossless = false; // every value converts to an equal value
  bool Rewrite = true;   // the server rewrites the table
};
TTypeChange ClassifyTypeChange(const std::string &from, const std::string &to);

} // namespace vex
