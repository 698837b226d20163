#include "app/ObjectFilters.h"

#include "schema/vexClasses.h"
#include "script/vexChangePlan.h"

#include <algorithm>
#include <fnmatch.h>
#include <map>
#include <set>

namespace kelm {

using namespace vex;

namespace {

// Every kind word a statement's object can have.
std::set<std::string> KindWords() {
  std::set<std::string> words;
  for (int kind = dboUnknown + 1; kind <= 255; ++kind) {
    const std::string word = PlanKindName(static_cast<TDbObject>(kind));
    if (word != PlanKindName(dboUnknown))
      words.insert(word);
  }
  return words;
}

// OBJ's kind; a schema object carries none of its own.
TDbObject KindOf(const TDbObj &obj) { return obj.Is(TDbObjClass::Sch) ? dboSchema : obj.ObjType(); }

// What OBJ belongs to: the table of a column or trigger, the object a grant is on (the
// object its dependency names).
const TDbObj *OwnerOf(const TDbObj &obj) {
  if (const TDbObj *owner = obj.GetOwnObj())
    return owner;
  if (obj.ObjType() == dboGrant && !obj.UseOf().empty())
    return obj.UseOf()[0].Obj;
  return nullptr;
}

// A kind and a schema-qualified name that a pattern is matched against.
struct TNamed {
  std::string Kind;
  std::string Name;
};

// NAME without a routine's argument list.
std::string WithoutArguments(const std::string &name) {
  const size_t paren = name.find('(');
  return paren == std::string::npos ? name : name.substr(0, paren);
}

// OBJ and what it belongs to: the table of a column, key, index, rule, trigger or policy,
// the object of a grant.
std::vector<TNamed> NamesOf(const TDbObj &obj) {
  std::vector<TNamed> names;
  for (const TDbObj *item = &obj; item != nullptr; item = OwnerOf(*item))
    names.push_back({PlanKindName(KindOf(*item)), WithoutArguments(PlanObjectName(*item))});
  if (const std::string table = obj.GetTblName(); !table.empty())
    names.push_back({PlanKindName(dboTable), obj.Schema().empty() ? table : obj.Schema() + "." + table});
  if (const TDbObject granted = obj.GetGntObjType(); granted != dboUnknown)
    names.push_back({PlanKindName(granted), WithoutArguments(PlanObjectName(obj))});
  return names;
}

// The schema OBJ lives in: a schema's own name, else the first schema along its owners.
std::string SchemaOf(const TDbObj &obj) {
  for (const TDbObj *item = &obj; item != nullptr; item = OwnerOf(*item)) {
    if (KindOf(*item) == dboSchema)
      return item->ObjName();
    if (!item->Schema().empty())
      return item->Schema();
  }
  return {};
}

bool Contains(const std::vector<std::string> &list, const std::string &item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// "view public.v"; a key or index by its name and table, a grant by its text.
std::string Described(const TDbObj &obj) {
  const std::string kind = PlanKindName(KindOf(obj));
  if (const std::string table = obj.GetTblName(); !table.empty())
    return kind + " " + obj.Caption() + " on " + (obj.Schema().empty() ? table : obj.Schema() + "." + table);
  return kind + " " + WithoutArguments(PlanObjectName(obj));
}

bool MakesOrRemoves(TDbOperation operation) { return operation == odbCreate || operation == odbDrop; }

// The left-out objects whose statements were disabled, both twins of each, with what the
// plan would have done to them (a create or drop before any other change).
class TLeftOut {
public:
  void Add(const TDbObj *obj, TDbOperation operation) {
    auto [it, added] = fOperations.emplace(obj, operation);
    if (!added && MakesOrRemoves(operation))
      it->second = operation;
  }
  // The left-out object that OBJ, or what it belongs to, is (null when none).
  const TDbObj *Among(const TDbObj *obj) const {
    for (; obj != nullptr; obj = OwnerOf(*obj))
      if (fOperations.count(obj) != 0)
        return obj;
    return nullptr;
  }
  TDbOperation Operation(const TDbObj *obj) const { return fOperations.at(obj); }

private:
  std::map<const TDbObj *, TDbOperation> fOperations;
};

// "view public.v uses table public.tmp, which the filters leave out (the plan would create it)".
std::string Crossing(const TDbObj &kept, const char *relation, const TDbObj &other, TDbOperation operation) {
  return Described(kept) + " " + relation + " " + Described(other) + ", which the filters leave out (the plan would " +
         PlanOperationName(operation) + " it)";
}

// A kept statement crosses the filter when its object uses a left-out object that the plan
// would create or drop (the statement would fail, or build on what is not there), or when
// it drops an object that a left-out one uses (the drop would fail or take it along).
void CollectCrossings(const TDbObj &kept, TDbOperation keptOperation, const TLeftOut &leftOut,
                      std::set<std::string> &crossings) {
  for (const TDependObj &link : kept.UseOf())
    if (const TDbObj *other = leftOut.Among(link.Obj); other != nullptr && MakesOrRemoves(leftOut.Operation(other)))
      crossings.insert(Crossing(kept, "uses", *other, leftOut.Operation(other)));
  if (keptOperation != odbDrop)
    return;
  for (const TDependObj &link : kept.UseIn())
    if (const TDbObj *other = leftOut.Among(link.Obj))
      crossings.insert(Crossing(kept, "is used by", *other, leftOut.Operation(other)));
}

// The comparer's switch of the search path: a statement of the run, named by no object.
bool SwitchesSearchPath(const TStatement &st) {
  return st.Typ != stComment && st.Obj == nullptr && !st.Text.empty() && st.Text.front().rfind("SET SEARCH_PATH=", 0) == 0;
}

bool IsComment(const TStatement &st) { return st.Typ == stComment; }

// True when a statement after FROM, before the next one for which IS_BOUNDARY holds, runs.
bool RunsBefore(TCustomSQLExec &script, int from, bool (*isBoundary)(const TStatement &)) {
  for (int i = from + 1; i < script.StatementsCount(); ++i) {
    const TStatement *st = script.GetStatement(i);
    if (st == nullptr || isBoundary(*st))
      return false;
    if (!st->Disabled && !IsComment(*st) && !SwitchesSearchPath(*st))
      return true;
  }
  return false;
}

// What only framed left-out statements goes with them: a search-path switch that no
// running statement follows before the next switch, and a group's heading comment whose
// group runs nothing. An unchanged database then gives an empty script.
void DisableEmptyFrames(TCustomSQLExec &script) {
  for (bool (*frame)(const TStatement &) : {SwitchesSearchPath, IsComment})
    for (int i = 0; i < script.StatementsCount(); ++i) {
      TStatement *st = script.GetStatement(i);
      if (st != nullptr && !st->Disabled && frame(*st) && !RunsBefore(script, i, frame))
        st->Disabled = true;
    }
}

} // namespace

TExcludePattern ParseExcludePattern(const std::string &text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
    throw std::invalid_argument("--exclude needs KIND:PATTERN, such as table:public.tmp_*, not \"" + text + "\"");
  TExcludePattern pattern{text.substr(0, colon), text.substr(colon + 1)};
  const std::set<std::string> words = KindWords();
  if (words.count(pattern.Kind) == 0) {
    std::string known;
    for (const std::string &word : words)
      known += (known.empty() ? "" : ", ") + word;
    throw std::invalid_argument("--exclude: unknown kind \"" + pattern.Kind + "\" (known: " + known + ")");
  }
  return pattern;
}

bool TObjectFilters::LeavesOut(const TDbObj &obj) const {
  const std::string schema = SchemaOf(obj);
  if (!Schemas.empty() && !Contains(Schemas, schema))
    return true;
  if (Contains(ExcludedSchemas, schema))
    return true;
  const std::vector<TNamed> names = NamesOf(obj);
  return std::any_of(Excludes.begin(), Excludes.end(), [&names](const TExcludePattern &pattern) {
    return std::any_of(names.begin(), names.end(), [&pattern](const TNamed &named) {
      return named.Kind == pattern.Kind && fnmatch(pattern.Glob.c_str(), named.Name.c_str(), 0) == 0;
    });
  });
}

EFilterCrossed::EFilterCrossed(const std::vector<std::string> &crossings)
    : std::runtime_error([&crossings] {
        std::string text = "the filters cut through dependencies; nothing was applied:";
        for (const std::string &line : crossings)
          text += "\n  " + line;
        return text;
      }()) {}

void ApplyObjectFilters(const TObjectFilters &filters, TCustomSQLExec &script) {
  if (filters.Empty())
    return;
  TLeftOut leftOut;
  std::vector<std::pair<const TDbObj *, TDbOperation>> kept;
  for (int i = 0; i < script.StatementsCount(); ++i) {
    TStatement *st = script.GetStatement(i);
    if (st == nullptr || st->Disabled || st->Obj == nullptr)
      continue;
    if (!filters.LeavesOut(*st->Obj)) {
      kept.emplace_back(st->Obj, st->Operation);
      continue;
    }
    st->Disabled = true;
    leftOut.Add(st->Obj, st->Operation);
    if (const TDbObj *twin = st->Obj->RefObj())
      leftOut.Add(twin, st->Operation);
  }
  DisableEmptyFrames(script);
  std::set<std::string> crossings;
  for (const auto &[obj, operation] : kept)
    CollectCrossings(*obj, operation, leftOut, crossings);
  if (!crossings.empty())
    throw EFilterCrossed(std::vector<std::string>(crossings.begin(), crossings.end()));
}

} // namespace kelm
