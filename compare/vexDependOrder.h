#pragma once
// The one place that decides the order of a change script.
//
// The comparer's steps and the model's cascades decide what is written; each statement
// they write records the step that wrote it and the object it concerns, and that object's
// links give what the statement uses. Once the comparison is done, the statements are
// sorted here:
//   - by priority: the step of the comparison that wrote the statement (schemas, extensions,
//     ..., keys dropped, domains, tables, columns, views, routines, triggers, keys created,
//     grants), and within a step the order it was written in;
//   - then topologically, keeping that order wherever the dependencies allow it (as
//     pg_dump's sort does): among the statements free to go, the one of the earliest step
//     goes first. The dependencies are
//       - a drop comes after the drops of what uses the object, and before the drop or the
//         change of what the object uses;
//       - a create comes after the creates and changes of what the object uses;
//       - a change (ALTER) of an object that stops using something comes before that
//         thing's drop, one that starts using something comes after its create;
//       - the statements of one object keep their order.
//     Drops follow the target's links, creates the master's.
// A loop in the graph is one PostgreSQL schemas really have, repaired by a named repair
// (RepairLoop) that says which of its dependencies does not hold for the statements as
// written; any other loop is an error (EDependencyLoop) that names its statements.
// Last, the search path is written once, before each statement whose schema differs from
// the one set before it.

#include "schema/vexClasses.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vex {

// Statement BEFORE must run before statement AFTER (positions in the frame).
struct TOrderEdge {
  int Before = 0;
  int After = 0;
  // The edge comes from a link that PostgreSQL does not check when it creates the object.
  bool Soft = false;
};

// A statement as the sorter sees it.
struct TOrderNode {
  int Step = 0; // the step of the comparison that wrote it: its priority
  TDbObject Kind = dboUnknown;
  TDbOperation Operation = odbUnknown;
  std::string Name; // the statement's caption, for messages
};

// A loop that no named repair knows; its statements in the order of the loop.
class EDependencyLoop : public std::runtime_error {
public:
  explicit EDependencyLoop(std::vector<std::string> aStatements);
  const std::vector<std::string> &Statements() const { return fStatements; }

private:
  std::vector<std::string> fStatements;
};

// A repair of a loop: the edge given up and the repair's name.
struct TLoopRepair {
  int Edge = -1;
  const char *Name = nullptr;
};

// The named repair of the loop of edges EDGES[i], i in LOOP (in running order), between
// the statements NODES; throws EDependencyLoop when none applies.
TLoopRepair RepairLoop(const std::vector<TOrderNode> &aNodes, const std::vector<TOrderEdge> &aEdges,
                       const std::vector<int> &aLoop);

struct TOrderResult {
  std::vector<int> Order; // frame positions in their new order
  struct TRepaired {
    TOrderEdge Edge; // given up
    const char *Repair;
  };
  std::vector<TRepaired> Repaired;
};

// The order of NODES under EDGES: by step, then topologically, stable, loops repaired.
TOrderResult SortStatements(const std::vector<TOrderNode> &aNodes,
                            const std::vector<TOrderEdge> &aEdges);

// The edges among STATEMENTS (frame positions) from the links of the objects they concern.
std::vector<TOrderEdge> StatementEdges(const std::vector<TStatement *> &aStatements);

// Orders the statements of AEXEC (see above). A comment stays with the statement it
// introduces; the search path is written where the order needs it, when the executor
// writes one (TCustomSQLExec::NewSearchPathStatement). Each loop repaired is reported
// through AREPORT as a line naming the repair and both statements. Throws EDependencyLoop
// for a loop no repair knows, leaving AEXEC as it was.
void OrderStatements(TCustomSQLExec &aExec,
                     const std::function<void(const std::string &)> &aReport = {});

} // namespace vex
