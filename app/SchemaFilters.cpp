#include "app/SchemaFilters.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kelm {

namespace {

constexpr std::array<std::string_view, 8> kSupportObjectMarks = {
    "pg_temp_", "pg_toast_temp", "breakpoint", "frame", "proxyinfo", "targetinfo", "pldbg_", "plpgsql_"};

bool ContainsSupportMark(std::string_view text) {
  return std::any_of(kSupportObjectMarks.begin(), kSupportObjectMarks.end(),
                     [text](std::string_view mark) { return text.find(mark) != std::string_view::npos; });
}

} // namespace

bool AcceptObjectName(const std::string &name) { return name != "var" && !ContainsSupportMark(name); }

std::vector<std::string> FilterScriptLines(const std::vector<std::string> &script) {
  std::vector<std::string> kept;
  kept.reserve(script.size());
  for (const std::string &line : script)
    if (!ContainsSupportMark(line) && line.find("public.var") == std::string::npos)
      kept.push_back(line);
  return kept;
}

} // namespace kelm
