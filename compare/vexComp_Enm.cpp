// Enumerations and range types: their CREATE TYPE texts and the comparer steps that
// change them.
//
// An enumeration whose labels only grow keeps its place: the new labels are added with
// ALTER TYPE ... ADD VALUE, each beside a label it follows in the master. The server
// refuses to use such a label before its transaction commits, and the change script runs
// in one transaction; when the master's definitions mention a new label, or labels were
// removed or reordered, the type is rebuilt instead: the old type steps aside under
// another name, the master's type is created, every column of the old type is converted
// through text (rows keep their values; a value whose label is gone makes the script
// fail and the transaction leaves the target as it was) and the old type is dropped.

#include "compare/vexComp_Dmn.h"
#include "compare/vexComp_Prc.h"
#include "compare/vexKorrin.h"

#include <algorithm>
#include <unordered_set>

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";
// The name the old type of a rebuilt enumeration carries until it is dropped.
constexpr const char *kRebuildSuffix = "__kelm_old";

std::string Literal(const std::string &text) { return QuoteLiteral(text, dbPostgreSQL); }

// True when every label of OLDLABELS is in NEWLABELS, in the same relative order.
bool KeepsOrder(const TStringList &oldLabels, const TStringList &newLabels) {
  size_t next = 0;
  for (const std::string &label : oldLabels) {
    auto found = std::find(newLabels.begin() + static_cast<std::ptrdiff_t>(next), newLabels.end(), label);
    if (found == newLabels.end())
      return false;
    next = static_cast<size_t>(found - newLabels.begin()) + 1;
  }
  return true;
}

// Every definition of the master that could name a label as a constant: column defaults
// and checks, constraints, indexes, views, routines, triggers, rules and domains (not the
// enumerations themselves, whose definitions list their labels).
std::string MasterDefinitions(TCustomObjs &master) {
  std::string texts;
  for (TObjList *list : {&master.Tbl, &master.Ctr, &master.Idx, &master.Viw, &master.Prc,
                         &master.Trg, &master.Rul, &master.Dmn})
    for (TDbObj *obj : *list)
      if (!(obj->Is(TDbObjClass::Dmn) && static_cast<TDmnData *>(obj)->PGOptions->IsEnum()))
        texts += obj->Def() + kCRLF;
  return texts;
}

// The columns of the target's tables whose type is the enumeration ATYPE (or an array of
// it) and that exist at this point of the script.
std::vector<TFldData *> ColumnsOfType(TCustomObjs &target, const TDbObj *aType) {
  std::vector<TFldData *> columns;
  for (TDbObj *obj : target.Tbl) {
    if (!obj->GetObjCreated())
      continue;
    for (const auto &fld : static_cast<TTblData *>(obj)->Flds)
      if (fld->GetObjCreated() && FindDomain(target, *fld) == aType)
        columns.push_back(fld.get());
  }
  return columns;
}

// True when the routine names ATYPE in its parameters or result.
bool RoutineUsesType(TCustomObjs &target, const TPrcData &aRoutine, const TDbObj *aType) {
  for (const TFldList *list : {&aRoutine.Params, &aRoutine.Returns})
    for (const auto &fld : *list)
      if (FindDomain(target, *fld) == aType)
        return true;
  return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Texts

std::string TPGTypeOptions::EnumDef() const {
  std::string text = " AS ENUM (";
  for (size_t i = 0; i < EnumLabels.size(); ++i)
    text += (i == 0 ? "" : ", ") + Literal(EnumLabels[i]);
  return text + ")";
}

std::string TPGTypeOptions::RangeDef() const {
  std::string text = " AS RANGE (" + std::string(kCRLF) + "SUBTYPE = " + RangeSubtype;
  auto clause = [&text](const char *keyword, const std::string &value) {
    if (!value.empty())
      text += std::string(",") + kCRLF + keyword + " = " + value;
  };
  clause("SUBTYPE_OPCLASS", RangeOpClass);
  clause("COLLATION", RangeCollation);
  clause("CANONICAL", RangeCanonical);
  clause("SUBTYPE_DIFF", RangeSubtypeDiff);
  clause("MULTIRANGE_TYPE_NAME", RangeMultirange);
  return text + ")";
}

// ---------------------------------------------------------------------------------------
// Comparer steps

void TKorrin::AlterEnumLabels(TDmnData *aMaster, TDmnData *aTarget) {
  const TStringList &wanted = aMaster->PGOptions->EnumLabels;
  const TStringList &present = aTarget->PGOptions->EnumLabels;
  if (wanted == present)
    return;
  std::vector<std::string> added;
  for (const std::string &label : wanted)
    if (std::find(present.begin(), present.end(), label) == present.end())
      added.push_back(label);

  bool inPlace = KeepsOrder(present, wanted);
  if (inPlace && !added.empty()) {
    const std::string definitions = MasterDefinitions(Master());
    inPlace = std::none_of(added.begin(), added.end(), [&](const std::string &label) {
      return definitions.find(Literal(label)) != std::string::npos;
    });
  }
  if (!inPlace) {
    RebuildEnum(aMaster, aTarget);
    return;
  }
  const std::string prefix = "ALTER TYPE " + aMaster->ObjFullName() + " ADD VALUE ";
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (std::find(added.begin(), added.end(), wanted[i]) == added.end())
      continue;
    // Beside a label that is there already: the one before it in the master, or for a
    // new first label the first label the target has. Without labels it simply goes last.
    std::string place;
    if (i > 0)
      place = " AFTER " + Literal(wanted[i - 1]);
    else if (!present.empty())
      place = " BEFORE " + Literal(present.front());
    Exec().Add(prefix + Literal(wanted[i]) + place, stStatement, aMaster->ObjName(), dboEnum,
               odbAlter, "");
  }
  aTarget->PGOptions->EnumLabels = wanted;
}

void TKorrin::RebuildEnum(TDmnData *aMaster, TDmnData *aTarget) {
  TCustomObjs &target = Target();
  // Routines with the type in their signature cannot change it: they go first and come
  // back from the master's definitions once the new type is there.
  std::vector<TDbObj *> routines;
  for (TDbObj *obj : target.Prc)
    if (obj->GetObjCreated() && RoutineUsesType(target, *static_cast<TPrcData *>(obj), aTarget)) {
      obj->DropDependDef();
      routines.push_back(obj);
    }

  const std::string oldName = aTarget->ObjName() + kRebuildSuffix;
  const std::string oldFullName =
      aTarget->QuoteIdent(aTarget->Schema()) + "." + aTarget->QuoteIdent(oldName);
  auto add = [&](const std::string &text) {
    Exec().Add(text, stStatement, aMaster->ObjName(), dboEnum, odbAlter, "");
  };
  const std::vector<TFldData *> columns = ColumnsOfType(target, aTarget);
  // Views, rules and other dependants of the columns go first; later steps bring back
  // the master's.
  for (TFldData *column : columns)
    column->DoBeforeDrop();

  AddGroupComment("Rebuild enumeration " + aMaster->ObjFullName());
  add("ALTER TYPE " + aTarget->ObjFullName() + " RENAME TO " + aTarget->QuoteIdent(oldName));
  add(aMaster->CreateDef());
  for (TFldData *column : columns) {
    const std::string alter = "ALTER TABLE " + column->GetOwnObj()->ObjFullName() +
                              " ALTER COLUMN " + column->QuoteIdent(column->ObjName());
    // The default names the old type; it is set again once the column has the new one.
    std::string defValue = column->DefValue();
    if (TDbObj *masterTable = Master().Tbl.Find(column->GetOwnObj()->ObjKeyDef()))
      if (auto *masterColumn = static_cast<TFldData *>(masterTable->FindFieldObj(column->ObjName())))
        defValue = masterColumn->DefValue();
    if (!column->DefValue().empty())
      add(alter + " DROP DEFAULT");
    std::string brackets, textType = "text";
    for (size_t i = 0; i < column->ArrayBounds.size(); ++i) {
      brackets += "[]";
      textType += "[]";
    }
    const std::string type = aMaster->ObjFullName() + brackets;
    add(alter + " TYPE " + type + " USING " + column->QuoteIdent(column->ObjName()) + "::" +
        textType + "::" + type);
    if (!defValue.empty())
      add(alter + " SET DEFAULT " + defValue);
    column->SetDefValue(defValue);
  }
  add("DROP TYPE " + oldFullName);
  AddSeparator();
  aTarget->PGOptions->EnumLabels = aMaster->PGOptions->EnumLabels;
  for (TDbObj *routine : routines)
    if (TDbObj *master = routine->RefObj())
      master->CreateDependDef();
  // Privileges on the old type went with it.
  for (const auto &link : aTarget->UseIn())
    if (link->Obj != nullptr && link->Obj->Is(TDbObjClass::Gnt))
      link->Obj->SetObjCreated(false);
}

void TKorrin::AlterRange(TDmnData *aMaster, TDmnData *aTarget) {
  if (aMaster->Def() == aTarget->Def())
    return;
  // A range type has no ALTER for its definition; what uses it goes with it and comes
  // back from the master's definitions.
  aTarget->DropDependDef();
  aMaster->CreateDependDef();
}

} // namespace vex
