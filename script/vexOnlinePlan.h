#pragma once
// The online form of a change plan: the same changes cut into steps that let the
// target's writers go on while they run.
//
// A change that scans or builds over a whole table (an index, a foreign key, a check, a
// NOT NULL, a unique or primary key) holds its lock for as long as the scan takes, and a
// lock that conflicts with writes stops every writer of that table meanwhile. The online
// form splits such a change into a quick catalog change and a slow step under a lock that
// lets writers through: CREATE INDEX CONCURRENTLY, a constraint added NOT VALID and then
// validated, NOT NULL proved by a validated check first, a key added USING an index built
// concurrently. The rest of the plan stays as it is; runs of it become transactions of
// their own between the slow steps, in the plan's order.
//
// The forms are derived from the record's kind and operation; where a text has to change,
// it is one of the forms the comparison writes from the server's rendering (an index's
// CREATE INDEX, a constraint's ALTER TABLE ... ADD CONSTRAINT, a column's ALTER COLUMN),
// read by its identifiers. A record whose text is not of that form keeps its plain form.

#include "script/vexChangePlan.h"

#include <string>
#include <vector>

namespace vex {

// The table lock a step takes, weakest first (PostgreSQL's lock modes).
enum class TLockClass : std::uint8_t {
  None,                 // no lock on a table that may hold rows (a new object, a grant)
  ShareUpdateExclusive, // writers go on: concurrent builds, VALIDATE CONSTRAINT
  Share,                // writers wait for the whole statement: a plain CREATE INDEX
  ShareRowExclusive,    // writers wait: a foreign key, a trigger
  AccessExclusive,      // everyone waits: most ALTER TABLE forms, drops
};

// "ACCESS EXCLUSIVE", "SHARE UPDATE EXCLUSIVE", ...; "none".
const char *LockClassName(TLockClass lock);

// One step of an online plan.
struct TOnlineStep {
  std::string Sql;
  int Statement = 0; // the plan statement it comes from (1-based, the plan's numbering)
  const TPlanStatement *Source = nullptr;
  TLockClass Lock = TLockClass::None;
  // Slow but under a lock that lets writers through; it runs on its own, outside any
  // transaction (a concurrent build cannot run inside one).
  bool Online = false;
  std::string What; // "build index concurrently", "validate constraint", ...; empty: as planned
  // A concurrent build: the schema-qualified, quoted name of the index it makes. A build
  // that fails leaves that index behind, invalid; the runner drops it.
  std::string BuiltIndex;
};

// A phase: one transaction of quick steps, or one online step alone.
struct TOnlinePhase {
  bool Transaction = true;
  std::vector<TOnlineStep> Steps;
};

struct TOnlinePlan {
  std::vector<TOnlinePhase> Phases;
  // Statements (1-based) that rewrite a table: no online form exists.
  std::vector<int> Rewrites;

  int StepCount() const;
};

// The online form of PLAN.
TOnlinePlan MakeOnlinePlan(const TChangePlan &plan);

// The lines of an online plan for the summary: one per step, with its phase, its
// statement and its lock class.
std::vector<std::string> OnlinePlanLines(const TOnlinePlan &plan);

// A step's name in reports: "step 3 of 7 (statement 2, index public.t_a_idx: build index
// concurrently)".
std::string OnlineStepName(const TOnlineStep &step, int number, int count);

// ---------------------------------------------------------------------------------------
// The server-rendered forms the online plan reads.

// An identifier chain as SQL writes it ("s"."Name".x): each part as written (quoted or
// not) and as the server reads it.
struct TIdentChain {
  std::vector<std::string> Written, Names;
  std::string Text() const; // the parts as written, joined with dots
};

// Reads the identifier chain at TEXT[POS], advancing POS past it; false (POS unchanged)
// when no identifier stands there.
bool ReadIdentChain(const std::string &text, size_t &pos, TIdentChain &chain);

// NAME quoted for PostgreSQL, cut first to the 63 bytes the server keeps (never within a
// character).
std::string QuotedServerName(std::string name);

} // namespace vex
