#include "extract/vexPGCatalogRows.h"

#include <algorithm>

namespace vex {

void TPGColumnNames::Add(std::int64_t relationOid, std::int64_t attnum, std::string name) {
  const std::uint64_t key = Key(relationOid, attnum);
  if (!fNames.empty() && key < fNames.back().first)
    fSorted = false;
  fNames.emplace_back(key, std::move(name));
}

void TPGColumnNames::NoteRelation(std::int64_t relationOid) {
  if (!fRelations.empty() && relationOid < fRelations.back())
    fSorted = false;
  fRelations.push_back(relationOid);
}

void TPGColumnNames::SortIfNeeded() const {
  if (fSorted)
    return;
  std::stable_sort(fNames.begin(), fNames.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  std::sort(fRelations.begin(), fRelations.end());
  fSorted = true;
}

const std::string *TPGColumnNames::Find(std::int64_t relationOid, std::int64_t attnum) const {
  SortIfNeeded();
  const std::uint64_t key = Key(relationOid, attnum);
  const auto it = std::lower_bound(fNames.begin(), fNames.end(), key,
                                   [](const auto &entry, std::uint64_t k) { return entry.first < k; });
  return it != fNames.end() && it->first == key ? &it->second : nullptr;
}

bool TPGColumnNames::HasRelation(std::int64_t relationOid) const {
  SortIfNeeded();
  return std::binary_search(fRelations.begin(), fRelations.end(), relationOid);
}

void TPGColumnNames::Clear() {
  fNames = {};
  fRelations = {};
  fSorted = true;
}

} // namespace vex
