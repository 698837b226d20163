#include "schema/vexObjList.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <iterator>
#include <mutex>
#include <stdexcept>

namespace vex {

namespace {

// ---------------------------------------------------------------------------------------
// Collation. Collators are kept per thread: an ICU collator must not be shared by threads
// that use it at the same time.

const icu::Collator &RootCollator(bool caseSensitive) {
  struct TCollators {
    std::unique_ptr<icu::Collator> tertiary;
    std::unique_ptr<icu::Collator> secondary;
  };
  thread_local TCollators collators;
  std::unique_ptr<icu::Collator> &slot = caseSensitive ? collators.tertiary : collators.secondary;
  if (!slot) {
    // ICU fills its shared locale data on first use behind its own atomic flags; the
    // threads make their collators one after the other, so what one thread filled in is
    // complete before the next reads it, also as checkers of thread safety see it.
    static std::mutex creating;
    std::lock_guard guard(creating);
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !slot)
      throw std::runtime_error("ICU root collator unavailable");
    slot->setStrength(caseSensitive ? icu::Collator::TERTIARY : icu::Collator::SECONDARY);
  }
  return *slot;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TObjList

TObjList::TObjList(bool aCaseSensitive) : fCaseSensitive(aCaseSensitive) {}

TObjList::~TObjList() = default;

std::string TObjList::SortKey(const std::string &text) const {
  std::string key;
  SortKeyInto(text, key);
  return key;
}

const std::string &TObjList::ProbeKey(const std::string &text) const {
  // A look-up's key lives only as long as the look-up: one buffer per thread serves them all.
  thread_local std::string probe;
  SortKeyInto(text, probe);
  return probe;
}

void TObjList::SortKeyInto(const std::string &text, std::string &key) const {
  const icu::UnicodeString ustr = icu::UnicodeString::fromUTF8(text);
  const icu::Collator &coll = RootCollator(fCaseSensitive);
  // Most keys fit the buffer; the key is then made at its size (lists hold one per object).
  uint8_t buffer[128];
  int32_t len = coll.getSortKey(ustr, buffer, static_cast<int32_t>(sizeof buffer));
  key.clear();
  if (len <= static_cast<int32_t>(sizeof buffer)) {
    key.reserve(static_cast<size_t>(len) + (fCaseSensitive ? text.size() : 0));
    key.assign(reinterpret_cast<const char *>(buffer), static_cast<size_t>(len));
  } else {
    key.resize(static_cast<size_t>(len));
    len = coll.getSortKey(ustr, reinterpret_cast<uint8_t *>(key.data()), len);
    key.resize(static_cast<size_t>(len));
  }
  // The key ends in its terminating zero byte, the only zero byte a sort key has.
  // Texts the collation holds equal (ignorable characters, other normal forms) are still
  // different names: the code units break the tie.
  if (fCaseSensitive)
    key += text;
}

void TObjList::BuildIndex() const {
  if (fIndexValid)
    return;
  fIndex.clear();
  fIndex.reserve(fEntries.size());
  for (const auto &entry : fEntries)
    fIndex.push_back(&entry);
  fIndexValid = true;
}

std::string TObjList::KeyOf(const TEntries::value_type &node, bool builtCaseSensitive) {
  return std::string(KeyTextOf(node, builtCaseSensitive));
}

std::string_view TObjList::KeyTextOf(const TEntries::value_type &node, bool builtCaseSensitive) {
  if (!builtCaseSensitive)
    return node.second.Key.str();
  return std::string_view(node.first).substr(node.first.find('\0') + 1);
}

std::optional<std::vector<TObjList::TTwin>> TObjList::TwinsIn(const TObjList &other) const {
  if (fCaseSensitive != other.fCaseSensitive)
    return std::nullopt;
  std::vector<TTwin> twins;
  twins.reserve(fEntries.size());
  auto theirs = other.fEntries.begin();
  for (const auto &node : fEntries) {
    // Both lists are in sort key order: OTHER's first entry not below this key is the
    // first under it, if any is.
    while (theirs != other.fEntries.end() && theirs->first < node.first)
      ++theirs;
    TDbObj *twin = theirs != other.fEntries.end() && theirs->first == node.first ? theirs->second.Obj.get() : nullptr;
    twins.push_back({node.second.Obj.get(), KeyTextOf(node, fCaseSensitive), twin});
  }
  return twins;
}

std::string TObjList::Strings(int i) const {
  BuildIndex();
  return KeyOf(*fIndex.at(static_cast<size_t>(i)), fCaseSensitive);
}

TDbObj *TObjList::Objects(int i) const {
  BuildIndex();
  return fIndex.at(static_cast<size_t>(i))->second.Obj.get();
}

TDbObj *TObjList::Find(const std::string &key) const {
  auto it = fEntries.find(ProbeKey(key));
  return it == fEntries.end() ? nullptr : it->second.Obj.get();
}

int TObjList::IndexOf(const std::string &key) const {
  auto it = fEntries.find(ProbeKey(key));
  if (it == fEntries.end())
    return -1;
  return static_cast<int>(std::distance(fEntries.begin(), it));
}

int TObjList::IndexOfObject(const TDbObj *aObj) const {
  int i = 0;
  for (const auto &entry : fEntries) {
    if (entry.second.Obj.get() == aObj)
      return i;
    ++i;
  }
  return -1;
}

bool TObjList::Add(const std::string &key, std::unique_ptr<TDbObj> &aObj) {
  std::string sortKey = SortKey(key);
  if (fEntries.find(sortKey) != fEntries.end())
    return false;
  fEntries.emplace(std::move(sortKey), TObjListEntry{fCaseSensitive ? TOptionalText() : TOptionalText(key),
                                                      std::move(aObj)});
  fIndexValid = false;
  return true;
}

std::unique_ptr<TDbObj> TObjList::Extract(const TDbObj *aObj) {
  for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
    if (it->second.Obj.get() == aObj) {
      std::unique_ptr<TDbObj> obj = std::move(it->second.Obj);
      fEntries.erase(it);
      fIndexValid = false;
      return obj;
    }
  }
  return nullptr;
}

void TObjList::Clear() {
  // The list is empty before the first object goes: a destructor that looks something up
  // must not meet a half-cleared list.
  TEntries old;
  old.swap(fEntries);
  fIndex.clear();
  fIndexValid = false;
  old.clear();
}

void TObjList::SetCaseSensitive(bool aValue) {
  if (aValue == fCaseSensitive)
    return;
  fCaseSensitive = aValue;
  Relist([](const TDbObj &) { return std::string(); }, !aValue);
}

void TObjList::ReKey(const std::function<std::string(const TDbObj &)> &keyOf) { Relist(keyOf, fCaseSensitive); }

void TObjList::Relist(const std::function<std::string(const TDbObj &)> &keyOf, bool builtCaseSensitive) {
  // Equal keys are kept side by side in their previous order.
  TEntries old;
  old.swap(fEntries);
  for (auto &node : old) {
    TObjListEntry &entry = node.second;
    std::string key = entry.Obj ? keyOf(*entry.Obj) : std::string();
    if (key.empty())
      key = KeyOf(node, builtCaseSensitive);
    entry.Key = fCaseSensitive ? std::string() : key;
    fEntries.emplace(SortKey(key), std::move(entry));
  }
  fIndexValid = false;
}

} // namespace vex
