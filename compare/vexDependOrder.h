#pragma once
// Dependency order of a change script. The comparer writes its statements in a fixed order
// of steps; that order is the frame. Afterwards the statements are sorted by the
// dependencies of the objects they concern, moving a statement only where the frame would
// make PostgreSQL refuse it:
//   - a drop comes after the drops of what uses the object, and before the drop or the
//     change of what the object uses;
//   - a create comes after the creates and changes of what the object uses;
//   - a change (ALTER) of an object that stops using something comes before that thing's
//     drop, one that starts using something comes after its create;
//   - the statements of one object keep their order.
// Drops follow the target's links, creates the master's. The sort is topological and
// stable: among the statements free to go, the one first in the frame goes first, so a
// frame that already respects the graph is left as it is.
//
// A loop in the graph is repaired by giving up one of its edges (RepairLoop): first a link
// that only a body PostgreSQL does not check at creation gives (PL/pgSQL and other string
// bodies: a routine is created before what its body names and still works), else the edge
// that runs against the frame, so that the frame decides; every edge given up is reported.

#include "schema/vexClasses.h"

#include <functional>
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

struct TOrderResult {
  std::vector<int> Order;         // frame positions in their new order
  std::vector<TOrderEdge> Broken; // edges given up to break loops
};

// The edge of the loop among the edges EDGES[i] for i in LOOP that is given up: a soft
// edge first, else one that runs against the frame (Before after After), else the last.
// Returns its index in EDGES.
int RepairLoop(const std::vector<TOrderEdge> &aEdges, const std::vector<int> &aLoop);

// The stable topological order of ACOUNT statements under AEDGES, loops repaired.
TOrderResult SortByDependencies(int aCount, const std::vector<TOrderEdge> &aEdges);

// The edges among STATEMENTS (frame positions) from the links of the objects they concern.
std::vector<TOrderEdge> StatementEdges(const std::vector<TStatement *> &aStatements);

// Sorts the statements of AEXEC by their objects' dependencies. A comment stays with the
// statement it introduces; the search path is set again wherever a statement moved away
// from the one it was written under. Each edge given up to break a loop is reported
// through AREPORT as a line naming both statements.
void OrderStatements(TCustomSQLExec &aExec,
                     const std::function<void(const std::string &)> &aReport = {});

} // namespace vex
