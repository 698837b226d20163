/*
 * Describes a table index as SQL text and runs the index steps of a comparison run. TIdxData
 * builds CREATE text from its flags, field list and INCLUDE columns, or from a stored body when it
 * has one. Before an index is dropped, its drop hook drops the constraints that depend on it. Its
 * create hook marks the index as made in the current run. DropIndexes clears that CreatedInRun
 * flag on every master index, and AlterIndexes reads it so it does not drop and recreate an index
 * that was already built from the master's text.
 */
#include "compare/vexComp_Idx.h"

#include "compare/vexComp_Ctr.h"
#include "compare/vexKorrin.h"

#include <algorithm>
#include <cctype>

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";
constexpr int kDescending = 2;

// ASCII case-insensitive equality; the only system compared that way has ASCII keywords.
bool SameTextCI(const std::string &a, const std::string &b) {
  // Lengths must match, because the four-iterator std::equal returns false for strings of
  // different size, so "idx" and "IDX1" differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

} // namespace

TIdxData::TIdxData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboIndex); }

TIdxData::~TIdxData() = default;

void TIdxData::ClearFlds() {
  FldObjs.clear();
  Flds.clear();
  IncludeCols.clear();
}

std::string TIdxData::FieldsSeq() const {
  std::string text;
  for (size_t i = 0; i < Flds.size(); ++i) {
    if (i > 0)
      text += ", ";
    text += QuoteIdent(Flds[i]);
    // A field gets DESC only when FldObjs has a non-null entry at the same position. With Flds {a,
    // b} and only FldObjs[1] sorting descending, the result is quoted a, then quoted b followed by
    // DESC.
    if (i < FldObjs.size() && FldObjs[i] && FldObjs[i]->IndexSortType == kDescending)
      text += " DESC";
  }
  return text;
}

std::string TIdxData::Def() const {
  // Modifier keywords always come in this fixed order, so equal flags give equal text, which
  // AlterIndexes relies on when it compares definitions.
  std::string text = "CREATE ";
  if (Unique)
    text += "UNIQUE ";
  if (FullText)
    text += "FULLTEXT ";
  if (Spatial)
    text += "SPATIAL ";
  if (Desc)
    text += "DESC ";
  text += "INDEX " + QuoteIdent(ObjName()) + " ON ";
  if (!Schema().empty())
    text += QuoteIdent(Schema()) + ".";
  text += QuoteIdent(TblName);
  // A stored body replaces the generated column list and the INCLUDE clause entirely.
  if (!Body().empty())
    return text + " " + Body();
  text += "(" + FieldsSeq() + ")";
  if (!IncludeCols.empty()) {
    std::string included;
    for (const std::string &col : IncludeCols)
      included += (included.empty() ? "" : ", ") + QuoteIdent(col);
    text += std::string(kCRLF) + "  INCLUDE (" + included + ")";
  }
  return text;
}

std::string TIdxData::DropDef() const {
  return "DROP INDEX " + QuoteIdent(Schema()) + "." + QuoteIdent(ObjName());
}

void TIdxData::DoBeforeDrop() {
  // A foreign key may reference the columns of a unique index that backs no constraint;
  // the server will not drop the index while that key stands.
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = *UseIn()[i];
    TDbObj *user = link.Obj;
    // Only constraints other than this index are dropped, and each link is deactivated so later
    // passes over it skip that constraint.
    if (link.Active && user != nullptr && user != this && user->Is(TDbObjClass::Ctr)) {
      user->DropDependDef();
      link.Active = false;
    }
  }
  TDbObj::DoBeforeDrop();
}

void TIdxData::DoAfterCreate() {
  TDbObj::DoAfterCreate();
  // The flag is set after the base hook so AlterIndexes treats this index as matching the master.
  CreatedInRun = true;
}

// ---------------------------------------------------------------------------------------
// Comparer steps

namespace {

// The cast is unchecked, so call it only on entries of the Idx lists or on their RefObj.
TIdxData &AsIdx(TDbObj *obj) { return *static_cast<TIdxData *>(obj); }

} // namespace

void TKorrin::DropIndexes() {
  // Flags left from an earlier pass are cleared so that only creations made after this point
  // count.
  for (TDbObj *obj : Master().Idx)
    AsIdx(obj).CreatedInRun = false;
  bool dropped = false;
  for (TDbObj *idx : Target().Idx) {
    // Only existing target indexes with no master counterpart are dropped here; an index whose
    // RefObj is set is left to AlterIndexes.
    if (idx->CompExclude || idx->RefObj() != nullptr || !idx->GetObjCreated())
      continue;
    if (!dropped)
      AddGroupComment("Drop Index...");
    idx->DropDependDef();
    dropped = true;
  }
  if (dropped)
    AddSeparator();
}

void TKorrin::CreateIndexes() {
  bool created = false;
  for (TDbObj *obj : Master().Idx) {
    TIdxData &idx = AsIdx(obj);
    // Matched indexes that already exist are skipped, so a master index is created when it has no
    // counterpart or when its counterpart does not exist.
    if (idx.CompExclude || (idx.RefObj() != nullptr && idx.GetObjCreated()))
      continue;
    if (!created)
      AddGroupComment("Create index...");
    idx.CreateDependDef();
    // CREATE text carries no active state, so an inactive index is switched off right after it is
    // created.
    if (!idx.Active)
      ForObj(&idx, Exec().Add("ALTER INDEX " + idx.QuoteIdent(idx.ObjName()) + " INACTIVE", stStatement,
                 idx.ObjName(), dboIndex, odbAlter, ""));
    if (Compares(coDescription) && !idx.Description().empty())
      AddDescription(&idx);
    created = true;
  }
  if (created)
    AddSeparator();
}

void TKorrin::AlterIndexes() {
  bool changed = false;
  auto openGroup = [&] {
    if (!changed)
      AddGroupComment("Alter index (Drop, Create)...");
    changed = true;
  };
  for (TDbObj *obj : Master().Idx) {
    TIdxData &master = AsIdx(obj);
    if (master.CompExclude || master.RefObj() == nullptr)
      continue;
    TIdxData &target = AsIdx(master.RefObj());
    // On MSSQL the two generated texts are compared without regard to ASCII case.
    const bool defsDiffer = fDatabaseType == dbMSSQL
                                ? !SameTextCI(master.Def(), target.Def())
                                : master.Def() != target.Def();
    // An index this run has just created from the master's text is what it should be.
    if (defsDiffer && !master.CreatedInRun) {
      openGroup();
      target.DropDependDef();
      master.CreateDependDef();
    } else if (!defsDiffer && master.Active != target.Active) {
      openGroup();
      ForObj(&master, Exec().Add("ALTER INDEX " + master.ObjFullName() + (master.Active ? " ACTIVE" : " INACTIVE"),
                 stStatement, master.ObjName(), dboIndex, odbAlter, ""));
      target.Active = master.Active;
    }
    if (Compares(coDescription) && master.Description() != target.Description())
      AddDescription(&master);
  }
  if (changed)
    AddSeparator();
}

} // namespace vex
