/*
 * Stores column names keyed by relation oid and column number as (key, offset, length) entries
 * pointing into one shared text, together with a list of the relations read. Add and NoteRelation
 * append and clear fSorted when a value comes in below the last one. Find and HasRelation sort
 * once, only if needed, and then binary search. Clear leaves everything empty and marked sorted.
 */
#include "extract/vexPGCatalogRows.h"

#include <algorithm>

namespace vex {

void TPGColumnNames::Add(std::int64_t relationOid, std::int64_t attnum, const std::string &name) {
  // Relation oid in the high bits and column number in the low 16: relation 5, column 3 gives (5
  // << 16) | 3 = 327683.
  const std::uint64_t key = Key(relationOid, attnum);
  if (!fNames.empty() && key < fNames.back().Key)
    fSorted = false;
  fNames.push_back({key, static_cast<std::uint32_t>(fText.size()), static_cast<std::uint32_t>(name.size())});
  fText += name;
}

void TPGColumnNames::NoteRelation(std::int64_t relationOid) {
  if (!fRelations.empty() && relationOid < fRelations.back())
    fSorted = false;
  fRelations.push_back(relationOid);
}

void TPGColumnNames::SortIfNeeded() const {
  if (fSorted)
    return;
  // The sort is stable, so for a key added twice lower_bound finds the name that was added first.
  std::stable_sort(fNames.begin(), fNames.end(),
                   [](const TEntry &a, const TEntry &b) { return a.Key < b.Key; });
  std::sort(fRelations.begin(), fRelations.end());
  fSorted = true;
}

std::optional<std::string_view> TPGColumnNames::Find(std::int64_t relationOid, std::int64_t attnum) const {
  SortIfNeeded();
  const std::uint64_t key = Key(relationOid, attnum);
  const auto it = std::lower_bound(fNames.begin(), fNames.end(), key,
                                   [](const TEntry &entry, std::uint64_t k) { return entry.Key < k; });
  if (it == fNames.end() || it->Key != key)
    return std::nullopt;
  return std::string_view(fText).substr(it->Offset, it->Length);
}

bool TPGColumnNames::HasRelation(std::int64_t relationOid) const {
  SortIfNeeded();
  return std::binary_search(fRelations.begin(), fRelations.end(), relationOid);
}

void TPGColumnNames::Clear() {
  fNames = {};
  fText = {};
  fRelations = {};
  fSorted = true;
}

} // namespace vex
