#pragma once
// Foreign data: wrappers, servers, user mappings and foreign tables, with their CREATE,
// ALTER and DROP texts, and the comparer steps that make the target's like the master's.
//
// Generic options are compared by name; a change is one ALTER ... OPTIONS (SET/ADD/DROP).
// What cannot be altered (a server's type or wrapper, a foreign table's columns or server)
// is dropped and created again, with what hangs on it; a foreign table holds no rows of
// its own, so nothing local is lost. A foreign table made again takes the views over it
// with it (they come back in the views' step) and gets its privileges (in the grants'
// step) and comments again. A user mapping's option values may be passwords: its
// statements carry them for the server and show each as kHiddenValue everywhere else.
//
// Order: everything that goes is dropped before the tables are changed (wrappers last),
// wrappers, servers and foreign tables are created right after the tables, user mappings
// after the roles they name.

#include "schema/vexClasses.h"

#include <map>
#include <string>

namespace vex {

// Generic options by name.
using TFdwOptions = std::map<std::string, std::string>;

// " OPTIONS (name 'value', ...)", or nothing for no options; HIDDEN: every value shown as
// kHiddenValue.
std::string OptionsClause(const TFdwOptions &aOptions, bool aHidden = false);
// "OPTIONS (SET a 'x', ADD b 'y', DROP c)" that turns ATARGET into AMASTER; empty when they
// are the same.
std::string AlterOptionsClause(const TFdwOptions &aMaster, const TFdwOptions &aTarget, bool aHidden = false);

class TFdwData : public TDbObj {
public:
  explicit TFdwData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboForeignDataWrapper); }
  TDbObjClass ObjClass() const override { return TDbObjClass::Fdw; }
  std::string ClassName() const override { return "TFdwData"; }
  std::string Def() const override;
  std::string DropDef() const override;
  std::string DescriptionKindWord() const override { return "FOREIGN DATA WRAPPER"; }

  std::string Handler;   // the handler routine, qualified where it must be; empty: none
  std::string Validator; // the validator routine; empty: none
  TFdwOptions Options;
};

class TSrvData : public TDbObj {
public:
  explicit TSrvData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboForeignServer); }
  TDbObjClass ObjClass() const override { return TDbObjClass::Srv; }
  std::string ClassName() const override { return "TSrvData"; }
  std::string Def() const override;
  std::string DropDef() const override;
  std::string DescriptionKindWord() const override { return "SERVER"; }

  std::string Wrapper;
  std::string Type;    // with HasType
  std::string Version; // with HasVersion
  bool HasType = false;
  bool HasVersion = false;
  TFdwOptions Options;
};

// A user mapping: its name is the role ("PUBLIC" for every role), its schema the server.
class TUsmData : public TDbObj {
public:
  explicit TUsmData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboUserMapping); }
  TDbObjClass ObjClass() const override { return TDbObjClass::Usm; }
  std::string ClassName() const override { return "TUsmData"; }
  // The real text; what is shown of it is ShownDef.
  std::string Def() const override;
  std::string ShownDef() const;
  std::string DropDef() const override;
  std::string DescriptionKindWord() const override { return {}; }
  // "FOR role SERVER server"
  std::string ForClause() const;

  // "for ROLE on server SERVER", as messages name the mapping.
  std::string ShownName() const;

  bool Public = false;
  TFdwOptions Options; // values may be passwords: never shown
  // False when the reading role may not see the options (pg_user_mappings hides them from
  // whoever is neither a superuser, the server's owner nor the mapped role): Options is
  // then empty and tells nothing.
  bool OptionsKnown = true;
};

class TFtbData : public TDbObj {
public:
  explicit TFtbData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboForeignTable); }
  TDbObjClass ObjClass() const override { return TDbObjClass::Ftb; }
  std::string ClassName() const override { return "TFtbData"; }
  std::string Def() const override;
  std::string DropDef() const override;
  std::string DescriptionKindWord() const override { return "FOREIGN TABLE"; }

  std::string Columns; // the column and check lines, as the server renders them
  std::string Server;
  TFdwOptions Options;
  // The comments of its columns, by column name (its columns are no objects of their own).
  std::map<std::string, std::string> ColumnDescriptions;
};

// The comparer steps are TKorrin's (DropForeignObjects, CreateForeignObjects,
// CreateUserMappings).

} // namespace vex
