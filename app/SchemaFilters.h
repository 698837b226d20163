#pragma once
// The two filters of the schema stage: objects whose names belong to temporary, debugger
// or procedural-language support objects are not extracted, and change-script lines that
// name them are dropped.

#include <string>
#include <vector>

namespace kelm {

// False when NAME contains (exact case) "pg_temp_", "pg_toast_temp", "breakpoint",
// "frame", "proxyinfo", "targetinfo", "pldbg_" or "plpgsql_", or is exactly "var".
bool AcceptObjectName(const std::string &name);

// The lines of SCRIPT that contain none of the names above nor "public.var", in order.
// Works line by line: a statement spanning several lines loses only the matching ones.
std::vector<std::string> FilterScriptLines(const std::vector<std::string> &script);

} // namespace kelm
