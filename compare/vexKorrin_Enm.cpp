// The comparer's steps that change enumerations and range types.
//
// An enumeration whose labels only grow keeps its place: the new labels are added with
// ALTER TYPE ... ADD VALUE, each beside a label it follows in the master. The server
// refuses to use such a label before its transaction commits, and the change script runs
// in one transaction; when the master's definitions mention a new label, or labels were
// removed or reordered, the type is rebuilt instead: every column of the old type is
// converted to text, the old type is dropped, the master's type is created and the columns
// are converted to it (rows keep their values; a value whose label is gone makes the
// script fail and the transaction leaves the target as it was).
// A range type whose definition changed is rebuilt the same way, its multirange type and
// the columns of either converted along.

#include "compare/vexKorrin_Enm.h"

#include "compare/vexHazards.h"
#include "compare/vexKorrin.h"
#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Prc.h"

#include <algorithm>
#include <unordered_set>

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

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

// TEXT without the double quotes of quoted identifiers.
std::string Unquoted(const std::string &text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"')
      plain += text[i];
    else if (i + 1 < text.size() && text[i + 1] == '"')
      plain += text[++i];
  }
  return plain;
}

// The columns of the target's tables whose type is ATYPE, or the multirange type of a
// range (or an array of either), and that exist at this point of the script.
std::vector<TFldData *> ColumnsOfType(TCustomObjs &target, const TDmnData *aType) {
  const std::string multirange = Unquoted(aType->PGOptions->RangeMultirange);
  std::vector<TFldData *> columns;
  for (TDbObj *obj : target.Tbl) {
    if (!obj->GetObjCreated())
      continue;
    for (const auto &fld : static_cast<TTblData *>(obj)->Flds) {
      const bool ofMultirange = !multirange.empty() && fld->FieldType == iftDomain &&
                                fld->Extras().DomainSchema + "." + fld->Extras().DomainName == multirange;
      if (fld->GetObjCreated() && (FindDomain(target, *fld) == aType || ofMultirange))
        columns.push_back(fld.get());
    }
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

namespace {

void RebuildType(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget);

} // namespace

void AlterEnumLabels(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget) {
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
    const std::string definitions = MasterDefinitions(aKorrin.Master());
    inPlace = std::none_of(added.begin(), added.end(), [&](const std::string &label) {
      return definitions.find(EnumLabelLiteral(label)) != std::string::npos;
    });
  }
  if (!inPlace) {
    RebuildType(aKorrin, aMaster, aTarget);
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
      place = " AFTER " + EnumLabelLiteral(wanted[i - 1]);
    else if (!present.empty())
      place = " BEFORE " + EnumLabelLiteral(present.front());
    aKorrin.Exec().Add(prefix + EnumLabelLiteral(wanted[i]) + place, stStatement, aMaster->ObjName(), dboEnum,
               odbAlter, "");
  }
  aTarget->PGOptions->EnumLabels = wanted;
}

namespace {

void RebuildType(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget) {
  TCustomObjs &target = aKorrin.Target();
  // Routines with the type in their signature cannot change it: they go first and come
  // back from the master's definitions once the new type is there.
  std::vector<TDbObj *> routines;
  for (TDbObj *obj : target.Prc)
    if (obj->GetObjCreated() && RoutineUsesType(target, *static_cast<TPrcData *>(obj), aTarget)) {
      obj->DropDependDef();
      routines.push_back(obj);
    }

  auto add = [&](const std::string &text) {
    return aKorrin.Exec().Add(text, stStatement, aMaster->ObjName(), dboEnum, odbAlter, "");
  };
  // A value whose label the master no longer has cannot come back from its text.
  const TStringList &wanted = aMaster->PGOptions->EnumLabels;
  const bool labelsRemoved = std::any_of(
      aTarget->PGOptions->EnumLabels.begin(), aTarget->PGOptions->EnumLabels.end(),
      [&](const std::string &label) { return std::find(wanted.begin(), wanted.end(), label) == wanted.end(); });
  const std::vector<TFldData *> columns = ColumnsOfType(target, aTarget);
  // Views, rules and other dependants of the columns go first; later steps bring back
  // the master's.
  for (TFldData *column : columns)
    column->DoBeforeDrop();

  // The columns hold their values as text while the type is replaced: a renamed type
  // would keep its constructor functions and its multirange under the old names.
  struct TConverted {
    std::string Alter;    // ALTER TABLE ... ALTER COLUMN ...
    std::string Column;   // the quoted column name
    std::string Type;     // the new type, with array brackets
    std::string Default;  // the default to set again
    TFldData *Of = nullptr;
  };
  std::vector<TConverted> converted;
  aKorrin.AddGroupComment("Rebuild type " + aMaster->ObjFullName());
  for (TFldData *column : columns) {
    TConverted c;
    c.Alter = "ALTER TABLE " + column->GetOwnObj()->ObjFullName() + " ALTER COLUMN " +
              column->QuoteIdent(column->ObjName());
    c.Column = column->QuoteIdent(column->ObjName());
    // The default names the old type; it is set again once the column has the new one.
    c.Default = column->DefValue();
    if (TDbObj *masterTable = aKorrin.Master().Tbl.Find(column->GetOwnObj()->ObjKeyDef()))
      if (auto *masterColumn = static_cast<TFldData *>(masterTable->FindFieldObj(column->ObjName())))
        c.Default = masterColumn->DefValue();
    if (!column->DefValue().empty())
      add(c.Alter + " DROP DEFAULT");
    std::string brackets;
    for (size_t i = 0; i < column->Extras().ArrayBounds.size(); ++i)
      brackets += "[]";
    const bool ofMultirange = FindDomain(target, *column) != aTarget;
    c.Type = (ofMultirange ? aMaster->PGOptions->RangeMultirange : aMaster->ObjFullName()) + brackets;
    add(c.Alter + " TYPE text" + brackets + " USING " + c.Column + "::text" + brackets);
    column->SetDefValue(c.Default);
    c.Of = column;
    converted.push_back(std::move(c));
  }
  add("DROP TYPE " + aTarget->ObjFullName());
  add(aMaster->CreateDef());
  for (const TConverted &c : converted) {
    TStatement *st = add(c.Alter + " TYPE " + c.Type + " USING " + c.Column + "::" + c.Type);
    if (st != nullptr && labelsRemoved)
      if (TDbObj *table = c.Of->GetOwnObj())
        st->Hazards.push_back(TableHazard(THazardKind::DataLoss, *table, PlanObjectName(*c.Of),
                                          "converts the column to " + aMaster->ObjFullName() +
                                              ", which lacks labels that rows may hold"));
    if (!c.Default.empty())
      add(c.Alter + " SET DEFAULT " + c.Default);
  }
  aKorrin.AddSeparator();
  aTarget->PGOptions->EnumLabels = aMaster->PGOptions->EnumLabels;
  aTarget->PGOptions->RangeMultirange = aMaster->PGOptions->RangeMultirange;
  for (TDbObj *routine : routines)
    if (TDbObj *master = routine->RefObj())
      master->CreateDependDef();
  // Privileges on the old type went with it.
  for (const auto &link : aTarget->UseIn())
    if (link.Obj != nullptr && link.Obj->Is(TDbObjClass::Gnt))
      link.Obj->SetObjCreated(false);
}

} // namespace

void AlterRange(TKorrin &aKorrin, TDmnData *aMaster, TDmnData *aTarget) {
  // A range type has no ALTER for its definition: it is rebuilt like an enumeration, its
  // values converted through their text.
  if (aMaster->Def() != aTarget->Def())
    RebuildType(aKorrin, aMaster, aTarget);
}

} // namespace vex
