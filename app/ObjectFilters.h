#pragma once
// The user's filters over what a diff compares: schemas to compare only, schemas to leave
// out, and kinds of object with a name pattern to leave out.
//
// Both databases are read whole and compared; the filters then disable every statement
// whose object they leave out (a column, key, index or trigger goes with its table), so a
// left-out object is neither created, altered nor dropped. Since both structures are whole,
// a kept statement whose object uses a left-out object that the plan would have created or
// dropped, or that drops what a left-out object uses, is seen and reported instead of being
// run against a database where it would fail or cascade.

#include <stdexcept>
#include <string>
#include <vector>

namespace vex {
class TDbObj;
class TCustomSQLExec;
} // namespace vex

namespace kelm {

// "KIND:PATTERN": KIND a kind word of the plan ("table", "function", ...), PATTERN a glob
// (*, ?, [...]) over the object's schema-qualified name.
struct TExcludePattern {
  std::string Kind;
  std::string Glob;
};

// Reads "KIND:PATTERN"; throws std::invalid_argument for a missing colon or an unknown kind.
TExcludePattern ParseExcludePattern(const std::string &text);

struct TObjectFilters {
  std::vector<std::string> Schemas; // compare only these (empty: all)
  std::vector<std::string> ExcludedSchemas;
  std::vector<TExcludePattern> Excludes;

  bool Empty() const { return Schemas.empty() && ExcludedSchemas.empty() && Excludes.empty(); }
  // True when the filters leave OBJ out, or the table or routine it belongs to.
  bool LeavesOut(const vex::TDbObj &obj) const;
};

// A kept statement depends on what the filters leave out.
class EFilterCrossed : public std::runtime_error {
public:
  explicit EFilterCrossed(const std::vector<std::string> &crossings);
};

// Disables the statements of SCRIPT whose object FILTERS leave out; then raises
// EFilterCrossed naming every kept statement that crosses the filters (above).
void ApplyObjectFilters(const TObjectFilters &filters, vex::TCustomSQLExec &script);

} // namespace kelm
