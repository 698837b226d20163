#pragma once
// The change plan: the statements of a change script as records, each with what it risks.
//
// The comparison writes statements into an executor; a plan keeps them as they are, each
// with the text the server receives, the lines it takes in the rendered script, its kind,
// object and operation, and its hazards. The apply runs the records one by one, khac.sql
// and the printed script are rendered from them, and the data-loss gate reads their
// hazards. Nothing is joined into one text and split again, so no comment can swallow
// or release a statement, and a statement's number is its place in the plan.

#include "schema/vexHazard.h"
#include "schema/vexTypes.h"

#include <string>
#include <vector>

namespace vex {

class TDbObj;
class TSQLExec;
class TStatement;

// One statement of a plan.
struct TPlanStatement {
  std::string Sql;                      // the text the server receives, without terminator
  // What every rendering shows of it (the plan, messages): Sql, or, when Sql holds secrets
  // (a user mapping's option values), Sql with each of them hidden. Secrets lists them, so
  // that a message of the server about the statement can be cleaned of them.
  std::string Shown;
  std::vector<std::string> Secrets;
  std::vector<std::string> ScriptLines; // its lines in the rendered script
  TStatType Typ = stStatement;
  TDbObject ObjType = dboUnknown;
  TDbOperation Operation = odbUnknown;
  std::string Object; // schema.name of its object; empty for a statement of the run itself
  // A constraint the statement leaves to the server to name: the name the master's server
  // gave it (empty otherwise).
  std::string SystemName;
  std::vector<THazard> Hazards;

  // Runs on the server (a comment does not).
  bool Executable() const;
  bool Has(THazardKind kind) const;
};

class TChangePlan {
public:
  // Script order, comments included.
  std::vector<TPlanStatement> Statements;

  // The rendered script, as khac.sql and the standard output show it.
  std::vector<std::string> Script() const;
  // The statements that run, in script order: the plan's numbering.
  std::vector<const TPlanStatement *> Executables() const;
  bool LosesData() const;
  // Every hazard of the plan with the number of its statement (1-based, among the
  // statements that run).
  struct TNumberedHazard {
    int Number;
    const TPlanStatement *Statement;
    const THazard *Hazard;
  };
  std::vector<TNumberedHazard> Hazards() const;
};

// The kind word of a statement's object, as the plan's records name it ("table",
// "column", "view", ...); "statement" for a statement of the run itself.
const char *PlanKindName(TDbObject kind);
// "create", "alter", "drop", ...; "run" for a statement of the run itself.
const char *PlanOperationName(TDbOperation operation);

// The record of ST as EXEC renders it; hazards are left for the caller.
TPlanStatement PlanStatementOf(const TSQLExec &exec, const TStatement &st);

} // namespace vex
