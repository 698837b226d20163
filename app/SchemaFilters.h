#pragma once
// The two filters of the schema stage. They leave out the procedural-language debugger's
// support objects (the types and domains "breakpoint", "frame", "proxyinfo", "targetinfo" and "var",
// the routines whose names begin with "pldbg_" or "plpgsql_") and temporary schemas
// ("pg_temp_N", "pg_toast_temp_N"), matched by whole name and kind:
//  - the name filter keeps such objects out of the extracted structures;
//  - the statement filter disables the change-script statements whose own object is one.
// Everything else passes unchanged: a statement is kept or left out whole, never cut, so
// text stored in a definition can never turn into statements of its own.

#include "schema/vexTypes.h"

#include <string>

namespace vex {
class TDbObj;
class TCustomSQLExec;
} // namespace vex

namespace kelm {

// True for a temporary schema name: "pg_temp_" or "pg_toast_temp_" followed by digits.
bool IsTemporarySchemaName(const std::string &name);

// True when an object of KIND named NAME (bare, or schema-qualified with optional quotes and,
// for routines, an argument list) in SCHEMA is a support object or lives in a temporary
// schema.
bool IsSupportObject(vex::TDbObject kind, const std::string &schema, const std::string &name);

// The name filter: false for a support object.
bool AcceptObject(const vex::TDbObj &obj);

// The statement filter: disables every statement of SCRIPT whose own object is a support
// object; returns how many it disabled.
int DisableSupportStatements(vex::TCustomSQLExec &script);

} // namespace kelm
