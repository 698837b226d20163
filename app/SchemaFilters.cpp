/*
 * Decides whether a catalog object is support material: anything in a temporary schema, a debugger
 * type by its bare name, or a routine with a support prefix. AcceptObject applies this to
 * extracted objects, and DisableSupportStatements applies it to a script's statements. Both go
 * through IsSupportObject, which first splits a possibly quoted, qualified name into schema and
 * bare name.
 */
#include "app/SchemaFilters.h"

#include "schema/vexClasses.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace kelm {

using namespace vex;

namespace {

constexpr std::array<std::string_view, 5> kDebuggerTypes = {"breakpoint", "frame", "proxyinfo", "targetinfo",
                                                            "var"};
constexpr std::array<std::string_view, 2> kSupportRoutinePrefixes = {"pldbg_", "plpgsql_"};

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// There must be at least one character after HEAD, and every one must be a digit: "pg_temp_12"
// matches, but "pg_temp_" and "pg_temp_x" do not.
bool HasDigitsAfter(std::string_view text, std::string_view head) {
  if (!StartsWith(text, head) || text.size() == head.size())
    return false;
  text.remove_prefix(head.size());
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// One part of a possibly qualified name: quotes removed, inner doubled quotes undone.
std::string Unquoted(std::string_view part) {
  if (part.size() < 2 || part.front() != '"' || part.back() != '"')
    return std::string(part);
  std::string out;
  // Only the characters between the outer quotes are copied, and a doubled quote is kept once:
  // "\"a\"\"b\"" gives a"b.
  for (size_t i = 1; i + 1 < part.size(); ++i) {
    out += part[i];
    if (part[i] == '"' && part[i + 1] == '"')
      ++i;
  }
  return out;
}

// SCHEMA and bare name of NAME ("s.n", "\"s\".\"n\"", "n(integer)"): the argument list is
// dropped, a dot inside quotes does not split.
std::pair<std::string, std::string> SplitQualified(std::string_view name) {
  bool quoted = false;
  size_t dot = std::string_view::npos;
  size_t end = name.size();
  // Quotes toggle the state, so a dot inside quotes is ignored, and only the first unquoted dot
  // splits. An unquoted '(' ends the name, so "s.f(integer)" gives ("s", "f"), and "n(a.b)" gives
  // ("", "n").
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == '.' && dot == std::string_view::npos)
      dot = i;
    else if (!quoted && c == '(') {
      end = i;
      break;
    }
  }
  if (dot == std::string_view::npos || dot > end)
    return {std::string(), Unquoted(name.substr(0, end))};
  return {Unquoted(name.substr(0, dot)), Unquoted(name.substr(dot + 1, end - dot - 1))};
}

bool IsTypeKind(TDbObject kind) {
  return kind == dboDomain || kind == dboEnum || kind == dboRange;
}

bool IsRoutineKind(TDbObject kind) {
  return kind == dboFunction || kind == dboProcedure || kind == dboAggregate;
}

} // namespace

bool IsTemporarySchemaName(const std::string &name) {
  return HasDigitsAfter(name, "pg_temp_") || HasDigitsAfter(name, "pg_toast_temp_");
}

bool IsSupportObject(TDbObject kind, const std::string &schema, const std::string &name) {
  // The qualifier taken from NAME is checked too, so a name qualified with a temporary schema
  // counts even when SCHEMA is not temporary.
  auto [qualifier, bare] = SplitQualified(name);
  // A schema is judged by its own name, not by the schema it lies in.
  if (kind == dboSchema)
    return IsTemporarySchemaName(bare);
  if (IsTemporarySchemaName(schema) || IsTemporarySchemaName(qualifier))
    return true;
  if (IsTypeKind(kind))
    return std::find(kDebuggerTypes.begin(), kDebuggerTypes.end(), bare) != kDebuggerTypes.end();
  if (IsRoutineKind(kind))
    return std::any_of(kSupportRoutinePrefixes.begin(), kSupportRoutinePrefixes.end(),
                       [&bare](std::string_view prefix) { return StartsWith(bare, prefix); });
  return false;
}

bool AcceptObject(const TDbObj &obj) { return !IsSupportObject(obj.ObjType(), obj.Schema(), obj.ObjName()); }

int DisableSupportStatements(TCustomSQLExec &script) {
  int disabled = 0;
  for (int i = 0; i < script.StatementsCount(); ++i) {
    TStatement *st = script.GetStatement(i);
    // Null and already disabled statements are skipped, so the result counts only the statements
    // this call disabled.
    if (st != nullptr && !st->Disabled && IsSupportObject(st->ObjType, st->Shema, st->ObjName)) {
      st->Disabled = true;
      ++disabled;
    }
  }
  return disabled;
}

} // namespace kelm
