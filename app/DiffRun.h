#pragma once
// Extracts two databases, compares them and prints the change script; optionally applies
// it to the target in one transaction.

#include <iosfwd>
#include <string>

namespace kelm {

struct TDiffOptions {
  std::string MasterConnInfo; // libpq connection string or URI
  std::string TargetConnInfo;
  bool AllKinds = false;      // compare every kind, not only the update run's
  bool NoFilter = false;      // keep the support objects that the schema stage's filters leave out
  bool Apply = false;         // run the script on the target in one transaction
};

// Returns the change script lines (as printed). Throws std::runtime_error on failure.
std::string RunDiff(const TDiffOptions &options, std::ostream &progress, bool showProgress);

} // namespace kelm
