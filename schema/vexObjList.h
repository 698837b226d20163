#pragma once
// TObjList: one sorted per-kind list of a collection.

#include "schema/vexDbObj.h"

#include <optional>
#include <string_view>
#include <vector>

namespace vex {

// ---------------------------------------------------------------------------------------
// TObjList: one per-kind list of a collection. Entries are kept sorted by their key under
// ICU's root collation (tertiary strength, so case-sensitive; independent of the locales a
// machine has installed); keys that collate equal but differ in code units stay apart.
// A case-insensitive list compares at secondary strength. Adding a key that is present
// keeps the existing entry. The list owns its objects.
//
// Lookups by key are logarithmic; walking the list visits the objects in key order.

// An entry's key is kept with it only in a case-insensitive list: a case-sensitive sort key
// ends with the key itself.
struct TObjListEntry {
  TOptionalText Key;
  std::unique_ptr<TDbObj> Obj;
};

class TObjList {
  using TEntries = std::multimap<std::string, TObjListEntry>; // sort key -> entry

public:
  explicit TObjList(bool aCaseSensitive = true);
  ~TObjList();
  TObjList(const TObjList &) = delete;
  TObjList &operator=(const TObjList &) = delete;

  int Count() const { return static_cast<int>(fEntries.size()); }
  bool IsEmpty() const { return fEntries.empty(); }

  // The key of entry I in key order.
  std::string Strings(int i) const;
  TDbObj *Objects(int i) const;

  // The object listed under KEY (the first one, should re-keying have made twins); none
  // when absent.
  TDbObj *Find(const std::string &key) const;
  bool Contains(const std::string &key) const { return Find(key) != nullptr; }
  // Position of KEY in key order, -1 when absent.
  int IndexOf(const std::string &key) const;
  // Position of AOBJ, -1 when it is not listed.
  int IndexOfObject(const TDbObj *aObj) const;

  // Lists AOBJ under KEY and takes it. When KEY is present already nothing changes, the
  // object stays with the caller, and the result is false.
  bool Add(const std::string &key, std::unique_ptr<TDbObj> &aObj);
  // Removes the entry of AOBJ and hands the object back; none when it is not listed.
  std::unique_ptr<TDbObj> Extract(const TDbObj *aObj);
  // Frees every object and empties the list.
  void Clear();

  bool CaseSensitive() const { return fCaseSensitive; }
  // Changes the comparison and re-sorts (entries whose keys now collate equal are kept).
  void SetCaseSensitive(bool aValue);
  // Lists every object again under the key KEYOF gives it, and re-sorts.
  void ReKey(const std::function<std::string(const TDbObj &)> &keyOf);

  // Walking yields the objects in key order.
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TDbObj *;
    using difference_type = std::ptrdiff_t;
    using pointer = TDbObj **;
    using reference = TDbObj *;
    const_iterator() = default;
    TDbObj *operator*() const;
    const_iterator &operator++() {
      ++fIt;
      return *this;
    }
    const_iterator operator++(int) {
      auto old = *this;
      ++fIt;
      return old;
    }
    bool operator==(const const_iterator &other) const { return fIt == other.fIt; }
    bool operator!=(const const_iterator &other) const { return fIt != other.fIt; }

  private:
    friend class TObjList;
    explicit const_iterator(TEntries::const_iterator it) : fIt(it) {}
    TEntries::const_iterator fIt;
  };
  const_iterator begin() const { return const_iterator(fEntries.begin()); }
  const_iterator end() const { return const_iterator(fEntries.end()); }

  // Sort key of TEXT under this list's comparison.
  std::string SortKey(const std::string &text) const;

  // An object of this list beside OTHER's object under the same key.
  struct TTwin {
    TDbObj *Obj;
    std::string_view Key; // the text Obj is listed under
    TDbObj *Twin; // what OTHER.Find(Key) gives: the first object OTHER lists under Key
  };
  // Every object in key order with its twin in OTHER, found by walking both lists in step
  // instead of looking each key up; none when the two lists compare keys differently.
  std::optional<std::vector<TTwin>> TwinsIn(const TObjList &other) const;

private:
  // Writes TEXT's sort key into KEY.
  void SortKeyInto(const std::string &text, std::string &key) const;
  // TEXT's sort key for a look-up, valid until the thread's next look-up.
  const std::string &ProbeKey(const std::string &text) const;
  void BuildIndex() const;
  // The key NODE is listed under, NODE made under the given comparison.
  static std::string KeyOf(const TEntries::value_type &node, bool builtCaseSensitive);
  static std::string_view KeyTextOf(const TEntries::value_type &node, bool builtCaseSensitive);
  // Lists every entry again under KEYOF's key (its own when KEYOF gives none), the
  // entries having been made under the given comparison.
  void Relist(const std::function<std::string(const TDbObj &)> &keyOf, bool builtCaseSensitive);

  bool fCaseSensitive;
  TEntries fEntries;
  mutable std::vector<const TEntries::value_type *> fIndex; // key order, built on demand
  mutable bool fIndexValid = false;
};

inline TDbObj *TObjList::const_iterator::operator*() const { return fIt->second.Obj.get(); }

} // namespace vex
