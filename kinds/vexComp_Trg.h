#pragma once
// Triggers: the object with its PostgreSQL CREATE, DROP and replace texts and the "empty
// body" it can be switched to while what it calls or belongs to is rebuilt. The comparer
// routines that empty, drop, create and alter triggers are TKorrin's (EmptyTriggers,
// DropTriggers, CreateTriggers, AlterTriggers), defined in compare/vexKorrin_Trg.cpp.

#include "kinds/vexComp_Tbl.h"
#include "schema/vexClasses.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vex {

// When a trigger fires relative to its event.
enum TBefAftType : std::uint8_t {
  baUnknown = 0,
  baBefore,
  baAfter,
  baResolve,
  baFor,
  baInsteadOf,
};

class TTrgData : public TDbObj {
public:
  explicit TTrgData(TCustomObjs *aObjs);
  ~TTrgData() override;

  TDbObjClass ObjClass() const override { return TDbObjClass::Trg; }
  std::string ClassName() const override { return "TTrgData"; }
  std::string GetOwnName() const override { return fOwnName; }
  TDbObj *GetOwnObj() const override { return fOwnObj; }
  std::string EmptyBody() const override;
  // The trigger's definition with the empty body in place of its body.
  std::string EmptyDef() const override;
  void AssignEmptyBody(bool GenSQL) override;
  bool GetRestoreBody() const override { return fRestoreBody; }
  // Also sets the twin's flag.
  void SetRestoreBody(bool aValue) override;
  void SetCreateBody(const std::string &aBody) override { CreateBody = aBody; }

  // A trigger's name is unique per table only: schema "." table "." name.
  std::string GetObjKeyDef() const override;
  void SetObjCreated(bool aValue) override { TDbObj::SetObjCreated(aValue); }
  // Trigger header + body.
  std::string Def() const override;
  void DropDependDef() override { TDbObj::DropDependDef(); }
  void DoBeforeDrop() override;
  std::string DropDef() const override;
  // The definition as a statement that replaces the trigger in place.
  std::string AlterDef() const override;
  // Trigger header + SourceBody (Body when that is empty).
  std::string SourceDef() const override;

  // Sets the owner's name and resolves the owner (a table, else a view) in the collection.
  void SetOwnName(const std::string &aValue);
  const std::string &OwnName() const { return fOwnName; }
  TDbObj *OwnObj() const { return fOwnObj; }
  // Copies kind, name, owner, bodies, type, activity, timing, events, position, description.
  void Assign(const TTrgData &aTrg);
  // "CREATE TRIGGER" with timing, events, table and row clause, up to the body.
  std::string HeaderDef() const;
  // The table or view as written after ON.
  std::string OwnerFullName() const;
  // FROM and the deferral clauses of a constraint trigger, one a line; empty otherwise.
  std::string ConstraintClauses() const;
  bool IsEmptied() const { return Body() == EmptyBody(); }
  // Whether CREATE OR REPLACE can change it in place.
  bool CanBeReplaced() const { return !Constraint; }

  mutable std::string SourceBody;
  std::string CreateBody; // the body this run created the trigger with
  bool Active = true;
  TBefAftType BefAft = baUnknown;
  TInsUpdDelSet InsUpdDel;
  std::int32_t Position = 0;
  std::int32_t Typ = 0;
  TFldList Flds;
  std::string RefNew, RefOld, RefRem, RefNewTbl, RefOldTbl, RefParent, WhenExpr;
  bool ForEachRow = false;
  bool ForEachStatement = false;
  std::string UpdateOf; // the columns of UPDATE OF, as written; empty: any column
  bool OnTruncate = false;
  // A constraint trigger: fired at the end of the statement or, when deferred, of the
  // transaction; FROM names the table its constraint refers to, quoted and qualified as
  // the server wrote it. The server cannot replace one in place.
  bool Constraint = false;
  std::string ConstraintFrom;
  bool Deferrable = false;
  bool InitiallyDeferred = false;
  std::string Mode;
  bool ASADialect = false, WithAppend = false, NotForReplication = false;
  std::string EventType;

private:
  std::string fOwnName;
  TDbObj *fOwnObj = nullptr;
  bool fRestoreBody = false;
};

// OBJ as a trigger; none when it is something else (or none).
TTrgData *AsTrg(TDbObj *obj);

} // namespace vex
