#pragma once
// The statements an update run sends to the target database.

#include <string>

namespace kelm {

// Drops every plain and window function of schema public, except the two helper
// functions the carried scripts rely on and the debugger's and PL/pgSQL's support functions.
std::string DropFunctionsStatement();

// Empties the staging tables: tables of the target's own schema whose names end in "_chuan".
std::string ClearStagingStatement();

} // namespace kelm
