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
// The sort

int RepairLoop(const std::vector<TOrderEdge> &aEdges, const std::vector<int> &aLoop) {
  for (int e : aLoop)
    if (aEdges[e].Soft)
      return e;
  for (int e : aLoop)
    if (aEdges[e].Before > aEdges[e].After)
      return e;
  return aLoop.back();
}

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

// Kahn's algorithm over a graph whose nodes are frame positions, taking the first free
// position each time.
class TStableSort {
public:
  TStableSort(int aCount, std::vector<TOrderEdge> aEdges)
      : fEdges(std::move(aEdges)), fOut(aCount), fIn(aCount), fPending(aCount, 0),
        fDone(aCount, false), fLive(fEdges.size(), true) {
    for (int e = 0; e < static_cast<int>(fEdges.size()); ++e) {
      fOut[fEdges[e].Before].push_back(e);
      fIn[fEdges[e].After].push_back(e);
      ++fPending[fEdges[e].After];
    }
    for (int i = 0; i < aCount; ++i)
      if (fPending[i] == 0)
        fFree.push(i);
  }

  TOrderResult Run() {
    TOrderResult result;
    const int count = static_cast<int>(fPending.size());
    while (static_cast<int>(result.Order.size()) < count) {
      if (fFree.empty()) {
        const int e = RepairLoop(fEdges, FindLoop());
        result.Broken.push_back(fEdges[e]);
        Remove(e);
        continue;
      }
      const int next = fFree.top();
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
  void Remove(int e) {
    fLive[e] = false;
    if (--fPending[fEdges[e].After] == 0)
      fFree.push(fEdges[e].After);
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

  std::vector<TOrderEdge> fEdges;
  std::vector<std::vector<int>> fOut, fIn;
  std::vector<int> fPending;
  std::vector<bool> fDone;
  std::vector<bool> fLive;
  std::priority_queue<int, std::vector<int>, std::greater<int>> fFree;
};

} // namespace

TOrderResult SortByDependencies(int aCount, const std::vector<TOrderEdge> &aEdges) {
  return TStableSort(aCount, MergedEdges(aEdges)).Run();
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

bool IsSearchPathStatement(const TStatement &st) {
  return st.Typ != stComment && st.Obj == nullptr && st.ObjType == dboUnknown &&
         st.Operation == odbUnknown && !st.Text.empty() &&
         st.Text.front().rfind("SET SEARCH_PATH=", 0) == 0;
}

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

void OrderStatements(TCustomSQLExec &aExec, const std::function<void(const std::string &)> &aReport) {
  std::vector<TUnit> units;
  std::vector<std::unique_ptr<TStatement>> pending; // comments waiting for their statement
  std::unique_ptr<TStatement> searchPathModel;
  int oldLines = 0;
  for (auto &st : aExec.StatSeq) {
    oldLines += st->Len + 1;
    if (st->Typ == stComment) {
      pending.push_back(std::move(st));
    } else if (IsSearchPathStatement(*st)) {
      if (!searchPathModel)
        searchPathModel = std::move(st);
    } else {
      units.push_back({std::move(pending), std::move(st)});
      pending.clear();
    }
  }
  aExec.StatSeq.clear();

  std::vector<TStatement *> statements;
  statements.reserve(units.size());
  for (const TUnit &unit : units)
    statements.push_back(unit.Statement.get());
  const TOrderResult sorted =
      SortByDependencies(static_cast<int>(units.size()), StatementEdges(statements));
  // Each loop given up is said in the script itself, before the statement it concerns.
  for (const TOrderEdge &e : sorted.Broken) {
    const std::string line = "Dependency loop: \"" + Describe(*statements[e.Before]) +
                             "\" kept after \"" + Describe(*statements[e.After]) + "\"";
    if (aReport)
      aReport(line);
    std::unique_ptr<TStatement> note = aExec.NewStatement();
    note->Typ = stComment;
    note->Text = {BlockComment(line)};
    note->Len = 1;
    units[e.Before].Comments.push_back(std::move(note));
  }

  std::string schema;
  int newLines = 0;
  auto append = [&](std::unique_ptr<TStatement> st) {
    newLines += st->Len + 1;
    aExec.StatSeq.push_back(std::move(st));
  };
  for (int position : sorted.Order) {
    TUnit &unit = units[position];
    for (auto &comment : unit.Comments)
      append(std::move(comment));
    const std::string &wanted = unit.Statement->Shema;
    if (searchPathModel && !wanted.empty() && wanted != schema) {
      std::unique_ptr<TStatement> set = aExec.NewStatement();
      set->Text = {"SET SEARCH_PATH=" + QuoteDBIdent(wanted, dbPostgreSQL)};
      set->Typ = searchPathModel->Typ;
      set->Term = searchPathModel->Term;
      set->Len = 1;
      set->Shema = schema;
      append(std::move(set));
      schema = wanted;
    }
    append(std::move(unit.Statement));
  }
  for (auto &comment : pending)
    append(std::move(comment));
  aExec.Line += newLines - oldLines;
}

} // namespace vex
