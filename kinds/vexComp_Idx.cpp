#include "kinds/vexComp_Idx.h"

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

} // namespace

TIdxData::TIdxData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboIndex); }

TIdxData::~TIdxData() = default;

void TIdxData::ClearFlds() {
  Flds.clear();
  IncludeCols.clear();
}

std::string TIdxData::FieldsSeq() const {
  std::string text;
  for (size_t i = 0; i < Flds.size(); ++i) {
    if (i > 0)
      text += ", ";
    text += QuoteIdent(Flds[i]);
  }
  return text;
}

std::string TIdxData::Def() const {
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
  // An index attached to its partitioned table's index goes with that one, which is
  // dropped first; it may be gone already.
  return std::string(IsAttached() ? "DROP INDEX IF EXISTS " : "DROP INDEX ") + QuoteIdent(Schema()) + "." +
         QuoteIdent(ObjName());
}

void TIdxData::DoBeforeDrop() {
  // A foreign key may reference the columns of a unique index that backs no constraint;
  // the server will not drop the index while that key stands.
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    TDbObj *user = link.Obj;
    if (link.Active && user != nullptr && user != this && user->Is(TDbObjClass::Ctr)) {
      user->DropDependDef();
      link.Active = false;
    }
  }
  TDbObj::DoBeforeDrop();
}

void TIdxData::DoAfterCreate() {
  TDbObj::DoAfterCreate();
  CreatedInRun = true;
}

} // namespace vex
