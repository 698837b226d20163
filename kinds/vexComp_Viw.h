#pragma once
// Views. A view is never altered in place: a changed view is dropped and created again, and
// what depends on it is taken care of on both sides of that drop (dependent triggers and
// routines get an empty body, dependent constraints are dropped, grants on the view are
// marked for re-creation, dependent views are dropped and re-armed).

#include "kinds/vexComp_Tbl.h"
#include "schema/vexClasses.h"

#include <memory>
#include <string>
#include <vector>

namespace vex {

class TViwData : public TDbObj {
public:
  explicit TViwData(TCustomObjs *aObjs);
  ~TViwData() override;

  TDbObjClass ObjClass() const override { return TDbObjClass::Viw; }
  std::string ClassName() const override { return "TViwData"; }
  std::vector<TDbObj *> GetFieldObjs() const override;
  TDbObj *FindFieldObj(const std::string &aName) const override { return Flds.Find(aName); }

  // "CREATE VIEW <full name>(<columns>)" with its options, " AS " on a line of its own,
  // then the query and its check option; for a materialized view "CREATE MATERIALIZED
  // VIEW" and "WITH [NO] DATA" after the query.
  std::string Def() const override;
  // Creates the view (and what it needs) once; its triggers follow with empty bodies.
  void CreateDependDef() override;
  void DoBeforeDrop() override;
  void DoAfterDrop() override;
  void DoBeforeCreate() override;
  void DoAfterCreate() override;
  std::string DropDef() const override;

  // The parenthesised column list, one quoted name per line; empty without columns.
  std::string GetFlds() const;
  std::string FldsSeq() const { return GetFlds(); }

  bool ReCreate() const { return fReCreate; }
  // Also sets the twin's mark, so master and target copies always agree.
  void SetReCreate(bool aValue);

  // Appends a column (taking it), sets its owner and returns it.
  TFldData *AddField(std::unique_ptr<TFldData> aFld);

  // The triggers whose owner is this view, gathered once per comparison (see
  // GatherViewTriggers) so that creating and dropping many views stays linear.
  std::vector<TDbObj *> Triggers;
  bool TriggersGathered = false;

  TFldList Flds;
  TGrantPrivilegeSet Grant; // not used for PostgreSQL
  bool Force = false;
  std::string OfType, ObjIdent;
  TStringList ObjIdentFlds;
  std::string Algorithm, Definer, SqlSecurity;
  bool WithEncryption = false;
  bool WithSchemaBinding = false;
  bool WithViewMetadata = false;
  // The view's options as the catalog lists them ("security_barrier=true, ..."), and its
  // check option ("CASCADED" or "LOCAL"); empty when it has none.
  std::string Options;
  std::string CheckOption;
  // A materialized view, and whether its rows have been computed (else it is created
  // WITH NO DATA, as the master's is).
  bool Materialized = false;
  bool Populated = true;
  bool IsMaterializedView() const override { return Materialized; }

private:
  // The triggers on this view in AOBJS (the gathered ones when AOBJS is the own collection).
  std::vector<TDbObj *> TriggersIn(TCustomObjs *aObjs) const;
  void CreateUsedViewAgain(TDbObj *aUsed);
  void CreateTriggersEmpty();

  bool fReCreate = false;
  bool fCreatingView = false; // guards the create cascade against dependency cycles
};

// Files each trigger of AOBJS under the view it belongs to (Triggers of the view).
void GatherViewTriggers(TCustomObjs &aObjs);
// OBJ as a view; none when it is something else (or none).
TViwData *AsView(TDbObj *obj);

} // namespace vex
