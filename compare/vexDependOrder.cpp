#include "compare/vexDependOrder.h"

#include "schema/vexQuoting.h"

#include <algorithm>
#include <map>
#include <queue>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vex {

// ---------------------------------------------------------------------------------------
// Loops and their repairs

namespace {

std::string LoopMessage(const std::vector<std::string> &statements) {
  std::string text = "Dependency loop no repair knows:";
  for (const std::string &name : statements)
    text += " \"" + name + "\" ->";
  if (!statements.empty())
    text += " \"" + statements.front() + "\"";
  return text;
}

// The loop as a repair reads it.
struct TLoopView {
  const std::vector<TOrderNode> &Nodes;
  const std::vector<TOrderEdge> &Edges;
  const std::vector<int> &Loop;
};

// A repair: the edge of the loop it gives up, or -1 when the loop is not its kind.
struct TNamedRepair {
  const char *Name;
  int (*Find)(const TLoopView &);
};

// "routine body": a routine whose body is a string (PL/pgSQL, or SQL without BEGIN ATOMIC)
// names in it what PostgreSQL only looks up when the routine runs (the apply creates
// routines with check_function_bodies off), while a view, a default or a check calls the
// routine and the body reads that view or table. The routine is created before what its
// body names and still works, so the link of the body (a soft edge) gives way.
int RoutineBodyRepair(const TLoopView &loop) {
  for (int e : loop.Loop)
    if (loop.Edges[e].Soft)
      return e;
  return -1;
}

// The repairs, tried in this order; the first that applies wins.
constexpr TNamedRepair kLoopRepairs[] = {
    {"routine body", RoutineBodyRepair},
};

} // namespace

EDependencyLoop::EDependencyLoop(std::vector<std::string> aStatements)
    : std::runtime_error(LoopMessage(aStatements)), fStatements(std::move(aStatements)) {}

TLoopRepair RepairLoop(const std::vector<TOrderNode> &aNodes, const std::vector<TOrderEdge> &aEdges,
                       const std::vector<int> &aLoop) {
  const TLoopView view{aNodes, aEdges, aLoop};
  for (const TNamedRepair &repair : kLoopRepairs) {
    const int e = repair.Find(view);
    if (e >= 0)
      return {e, repair.Name};
  }
  std::vector<std::string> statements;
  for (int e : aLoop)
    statements.push_back(aNodes[aEdges[e].Before].Name);
  throw EDependencyLoop(std::move(statements));
}

// ---------------------------------------------------------------------------------------
// The sort

namespace {

// Edges between the same two statements merged into one; it is soft only when all were.
std::vector<TOrderEdge> MergedEdges(const std::vector<TOrderEdge> &aEdges) {
  std::map<std::pair<int, int>, bool> merged;
  for (const TOrderEdge &e : aEdges) {
    if (e.Before == e.After)
      continue;
    auto [it, added] = merged.try_emplace({e.Before, e.After}, e.Soft);
    if (!added)
      it->second = it->second && e.Soft;
  }
  std::vector<TOrderEdge> edges;
  edges.reserve(merged.size());
  for (const auto &[pair, soft] : merged)
    edges.push_back({pair.first, pair.second, soft});
  return edges;
}

// Kahn's algorithm over a graph whose nodes are frame positions, taking each time the free
// statement of the earliest step, and of the earliest position within it.
class TStableSort {
public:
  TStableSort(const std::vector<TOrderNode> &aNodes, std::vector<TOrderEdge> aEdges)
      : fNodes(aNodes), fEdges(std::move(aEdges)), fOut(aNodes.size()), fIn(aNodes.size()),
        fPending(aNodes.size(), 0), fDone(aNodes.size(), false), fLive(fEdges.size(), true) {
    for (int e = 0; e < static_cast<int>(fEdges.size()); ++e) {
      fOut[fEdges[e].Before].push_back(e);
      fIn[fEdges[e].After].push_back(e);
      ++fPending[fEdges[e].After];
    }
    for (int i = 0; i < static_cast<int>(aNodes.size()); ++i)
      if (fPending[i] == 0)
        Free(i);
  }

  TOrderResult Run() {
    TOrderResult result;
    const int count = static_cast<int>(fPending.size());
    while (static_cast<int>(result.Order.size()) < count) {
      if (fFree.empty()) {
        const TLoopRepair repair = RepairLoop(fNodes, fEdges, FindLoop());
        result.Repaired.push_back({fEdges[repair.Edge], repair.Name});
        Remove(repair.Edge);
        continue;
      }
      const int next = fFree.top().second;
      fFree.pop();
      fDone[next] = true;
      result.Order.push_back(next);
      for (int e : fOut[next])
        if (fLive[e])
          Remove(e);
    }
    return result;
  }

private:
  void Free(int node) { fFree.push({fNodes[node].Step, node}); }

  void Remove(int e) {
    fLive[e] = false;
    if (--fPending[fEdges[e].After] == 0)
      Free(fEdges[e].After);
  }

  // A live edge into NODE from a statement not yet placed.
  int LiveEdgeInto(int node) const {
    for (int e : fIn[node])
      if (fLive[e] && !fDone[fEdges[e].Before])
        return e;
    return -1;
  }

  // The edges of one loop among the statements not yet placed. Each of them waits for
  // another one, so walking back along waiting edges must come round.
  std::vector<int> FindLoop() const {
    int node = 0;
    while (fDone[node])
      ++node;
    std::vector<int> path;
    std::unordered_map<int, size_t> seenAt;
    while (seenAt.find(node) == seenAt.end()) {
      seenAt[node] = path.size();
      const int e = LiveEdgeInto(node);
      path.push_back(e);
      node = fEdges[e].Before;
    }
    std::vector<int> loop(path.begin() + static_cast<std::ptrdiff_t>(seenAt[node]), path.end());
    // Walked backwards: put the loop in running order.
    std::reverse(loop.begin(), loop.end());
    return loop;
  }

  const std::vector<TOrderNode> &fNodes;
  std::vector<TOrderEdge> fEdges;
  std::vector<std::vector<int>> fOut, fIn;
  std::vector<int> fPending;
  std::vector<bool> fDone;
  std::vector<bool> fLive;
  using TKey = std::pair<int, int>; // step, position
  std::priority_queue<TKey, std::vector<TKey>, std::greater<TKey>> fFree;
};

} // namespace

TOrderResult SortStatements(const std::vector<TOrderNode> &aNodes,
                            const std::vector<TOrderEdge> &aEdges) {
  return TStableSort(aNodes, MergedEdges(aEdges)).Run();
}

// ---------------------------------------------------------------------------------------
// The edges of a change script

namespace {

enum class TPhase { None, Remove, Add, Change };

TPhase PhaseOf(const TStatement &st) {
  switch (st.Operation) {
  case odbDrop:
  case odbEmpty:
  case odbEmptyDrop: return TPhase::Remove;
  case odbCreate:
  case odbEmptyCreate:
  case odbRestore:
  case odbSet:
  case odbDescription: return TPhase::Add;
  case odbAlter: return TPhase::Change;
  default: return TPhase::None;
  }
}

bool IsMasterObj(const TDbObj &obj) {
  const TCustomObjs *objs = obj.Objs();
  return objs != nullptr && objs->CompareRole() == crMasterRole;
}

// The master's object of a pair, or the object itself when it has no master twin.
const TDbObj *NodeOf(const TDbObj *obj) {
  if (obj == nullptr || IsMasterObj(*obj) || obj->RefObj() == nullptr)
    return obj;
  return obj->RefObj();
}

TDbObj *MasterSide(TDbObj *obj) { return IsMasterObj(*obj) ? obj : obj->RefObj(); }
TDbObj *TargetSide(TDbObj *obj) { return IsMasterObj(*obj) ? obj->RefObj() : obj; }

// The table or view an object belongs to: of a column, trigger, constraint, index or rule.
TDbObj *OwnerOf(const TDbObj &obj) {
  if (TDbObj *own = obj.GetOwnObj())
    return own;
  const std::string table = obj.GetTblName();
  TCustomObjs *objs = obj.Objs();
  if (table.empty() || objs == nullptr)
    return nullptr;
  const std::string key = SchemaQualify(obj.Schema(), table);
  if (TDbObj *found = objs->Tbl.Find(key))
    return found;
  return objs->Viw.Find(key);
}

bool HasColumns(const TDbObj &obj) { return obj.Is(TDbObjClass::Tbl) || obj.Is(TDbObjClass::Viw); }

class TEdgeBuilder {
public:
  explicit TEdgeBuilder(const std::vector<TStatement *> &aStatements) : fStatements(aStatements) {
    for (int i = 0; i < static_cast<int>(fStatements.size()); ++i)
      if (const TDbObj *node = NodeOf(fStatements[i]->Obj))
        fByNode[node].push_back(i);
  }

  std::vector<TOrderEdge> Build() {
    for (const auto &[node, positions] : fByNode)
      for (size_t k = 1; k < positions.size(); ++k)
        fEdges.push_back({positions[k - 1], positions[k], false});
    for (int i = 0; i < static_cast<int>(fStatements.size()); ++i)
      AddEdgesOf(i);
    return std::move(fEdges);
  }

private:
  void AddEdgesOf(int s) {
    TStatement &st = *fStatements[s];
    const TPhase phase = PhaseOf(st);
    if (st.Obj == nullptr || phase == TPhase::None)
      return;
    if (phase != TPhase::Add)
      if (TDbObj *target = TargetSide(st.Obj))
        for (TDbObj *x : Covered(*target, phase))
          ForEachUsed(*x, *target, [&](int r, bool soft) {
            const TPhase other = PhaseOf(*fStatements[r]);
            if (other == TPhase::Remove || (phase == TPhase::Remove && other == TPhase::Change))
              fEdges.push_back({s, r, soft});
          });
    if (phase != TPhase::Remove)
      if (TDbObj *master = MasterSide(st.Obj))
        for (TDbObj *x : Covered(*master, phase))
          ForEachUsed(*x, *master, [&](int r, bool soft) {
            const TPhase other = PhaseOf(*fStatements[r]);
            if (other == TPhase::Add || (phase == TPhase::Add && other == TPhase::Change))
              fEdges.push_back({r, s, soft});
          });
    if (phase != TPhase::Remove)
      if (TDbObj *master = MasterSide(st.Obj))
        AddEdgesFromOwnerCreate(s, *master);
  }

  // A statement on a part of a table or view (a column's comment, a constraint, an index)
  // comes after the statement that creates its owner, which the part's links need not name.
  void AddEdgesFromOwnerCreate(int s, const TDbObj &part) {
    const TDbObj *owner = OwnerOf(part);
    if (owner == nullptr || owner == &part || !HasColumns(*owner))
      return;
    auto it = fByNode.find(NodeOf(owner));
    if (it == fByNode.end())
      return;
    for (int r : it->second)
      if (r != s && fStatements[r]->Operation == odbCreate)
        fEdges.push_back({r, s, false});
  }

  // The objects a statement on OBJ creates or drops with it: a table's or view's columns;
  // dropping a table also drops its constraints, indexes, triggers and rules that have no
  // statement of their own.
  std::vector<TDbObj *> Covered(TDbObj &obj, TPhase phase) const {
    std::vector<TDbObj *> covered{&obj};
    if (phase == TPhase::Change || !HasColumns(obj))
      return covered;
    for (TDbObj *field : obj.GetFieldObjs())
      covered.push_back(field);
    if (phase != TPhase::Remove)
      return covered;
    for (const auto &link : obj.UseIn()) {
      TDbObj *part = link.Obj;
      if (part != nullptr && !part->Is(TDbObjClass::Fld) && OwnerOf(*part) == &obj &&
          fByNode.find(NodeOf(part)) == fByNode.end() &&
          std::find(covered.begin(), covered.end(), part) == covered.end())
        covered.push_back(part);
    }
    return covered;
  }

  // Calls VISIT with each statement on what X uses, or on the table or view that holds
  // it, other than OWN (the object of the statement) and its parts.
  void ForEachUsed(const TDbObj &x, const TDbObj &own, const std::function<void(int, bool)> &visit) {
    const bool fromBody = x.Is(TDbObjClass::Prc);
    for (const auto &link : x.UseOf()) {
      const bool soft = fromBody && !link.Catalog;
      for (const TDbObj *y = link.Obj; y != nullptr; y = OwnerOf(*y)) {
        if (y == &own || y == &x || y == OwnerOf(x))
          break;
        auto it = fByNode.find(NodeOf(y));
        if (it != fByNode.end())
          for (int r : it->second)
            visit(r, soft);
      }
    }
  }

  const std::vector<TStatement *> &fStatements;
  std::unordered_map<const TDbObj *, std::vector<int>> fByNode;
  std::vector<TOrderEdge> fEdges;
};

// A statement of the script with the comments that introduce it.
struct TUnit {
  std::vector<std::unique_ptr<TStatement>> Comments;
  std::unique_ptr<TStatement> Statement;
};

std::string Describe(const TStatement &st) {
  std::string caption = st.Caption();
  return caption.empty() && !st.Text.empty() ? st.Text.front() : caption;
}

} // namespace

std::vector<TOrderEdge> StatementEdges(const std::vector<TStatement *> &aStatements) {
  return TEdgeBuilder(aStatements).Build();
}

namespace {

TOrderNode OrderNodeOf(const TStatement &st) {
  return {st.Step, st.ObjType, st.Operation, Describe(st)};
}

// The statements of UNITS in ORDER, each after its comments and after the search path
// its schema needs; the number of lines written.
int WriteInOrder(TCustomSQLExec &aExec, std::vector<TUnit> &units, const std::vector<int> &order,
                  std::vector<std::unique_ptr<TStatement>> trailing) {
  std::string schema;
  int lines = 0;
  auto append = [&](std::unique_ptr<TStatement> st) {
    lines += st->Len + 1;
    aExec.StatSeq.push_back(std::move(st));
  };
  for (int position : order) {
    TUnit &unit = units[position];
    for (auto &comment : unit.Comments)
      append(std::move(comment));
    const std::string &wanted = unit.Statement->Shema;
    if (!wanted.empty() && wanted != schema)
      if (std::unique_ptr<TStatement> set = aExec.NewSearchPathStatement(wanted)) {
        set->Shema = schema;
        set->Step = unit.Statement->Step;
        append(std::move(set));
        schema = wanted;
      }
    append(std::move(unit.Statement));
  }
  for (auto &comment : trailing)
    append(std::move(comment));
  // The executor's schema is the one the script ends with.
  if (!schema.empty() && aExec.SearchPathDeferred())
    aExec.SetCurrentSchema(schema);
  return lines;
}

} // namespace

void OrderStatements(TCustomSQLExec &aExec, const std::function<void(const std::string &)> &aReport) {
  std::vector<TStatement *> statements;
  std::vector<TOrderNode> nodes;
  int oldLines = 0;
  for (const auto &st : aExec.StatSeq) {
    oldLines += st->Len + 1;
    if (st->Typ != stComment) {
      statements.push_back(st.get());
      nodes.push_back(OrderNodeOf(*st));
    }
  }
  // Sorted before anything moves: a loop no repair knows leaves the script as it was.
  const TOrderResult sorted = SortStatements(nodes, StatementEdges(statements));

  std::vector<TUnit> units;
  std::vector<std::unique_ptr<TStatement>> pending; // comments waiting for their statement
  for (auto &st : aExec.StatSeq) {
    if (st->Typ == stComment) {
      pending.push_back(std::move(st));
    } else {
      units.push_back({std::move(pending), std::move(st)});
      pending.clear();
    }
  }
  aExec.StatSeq.clear();
  // Each loop repaired is said in the script itself, before the statement it concerns.
  for (const TOrderResult::TRepaired &r : sorted.Repaired) {
    const std::string line = "Dependency loop (" + std::string(r.Repair) + "): \"" +
                             nodes[r.Edge.Before].Name + "\" kept after \"" +
                             nodes[r.Edge.After].Name + "\"";
    if (aReport)
      aReport(line);
    std::unique_ptr<TStatement> note = aExec.NewStatement();
    note->Typ = stComment;
    note->Text = {BlockComment(line)};
    note->Len = 1;
    units[r.Edge.Before].Comments.push_back(std::move(note));
  }
  aExec.Line += WriteInOrder(aExec, units, sorted.Order, std::move(pending)) - oldLines;
}

} // namespace vex
