#pragma once
// Aggregates and event triggers: their CREATE, REPLACE and DROP texts.
//
// An aggregate shares the routine list (its key is its schema, name and argument types,
// so it pairs like a routine, and views that use it create it first). It has no body to
// empty: where a routine would be emptied because something it uses changes, an aggregate
// is dropped instead and created again afterwards (RecreateAggregates).
//
// An event trigger belongs to the database, not to a schema; it is dropped first and
// created last in a script, so that it does not fire on the script's own statements.

#include "kinds/vexComp_Prc.h"

#include <string>

namespace vex {

class TAggData : public TPrcData {
public:
  explicit TAggData(TCustomObjs *aObjs) : TPrcData(aObjs) { SetObjType(dboAggregate); }

  std::string ClassName() const override { return "TAggData"; }
  // schema "." name "(" the argument types as the server lists them ")".
  std::string GetObjKeyDef() const override;
  std::string ParamDef(bool ReturnsDef) const override { return "(" + Arguments + ")"; }
  std::string Def() const override;
  std::string AlterDef() const override;
  std::string DropDef() const override;
  std::string EmptyBody() const override { return {}; }
  std::string EmptyDef() const override { return {}; }
  // Nothing to empty: the aggregate is dropped (GenSQL) and later created again.
  void AssignEmptyBody(bool GenSQL) override;
  std::string DescriptionKindWord() const override { return "AGGREGATE"; }

  std::string Arguments; // the argument list, e.g. "text" or "integer ORDER BY text"
  std::string Options;   // the parenthesised option list without its parentheses
};

class TEvtTrgData : public TDbObj {
public:
  explicit TEvtTrgData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboEventTrigger); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Evt; }
  std::string ClassName() const override { return "TEvtTrgData"; }
  std::string Def() const override;
  std::string DropDef() const override;
  std::string DescriptionKindWord() const override { return "EVENT TRIGGER"; }
  std::string DescriptionTarget() const override { return QuoteIdent(ObjName()); }
  // The ALTER that gives the trigger its firing state; empty for the usual one.
  std::string EnableDef() const;

  std::string Event;    // ddl_command_start, ddl_command_end, sql_drop, table_rewrite
  std::string Tags;     // the WHEN TAG IN list as literals, or empty
  std::string Function; // the routine it executes, qualified
  char Enabled = 'O';   // O origin (usual), D disabled, R replica, A always
};

} // namespace vex
