#pragma once
// TDependObj, one dependency link between schema objects, and TDependList, the links an
// object holds: the objects it needs (UseOf) or the objects that need it (UseIn).

#include "schema/vexOptionalText.h"
#include "schema/vexTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vex {

class TDbObj;

// One dependency link; the object it names is not owned. A plain record rather than a
// schema object of its own: a large schema holds several links per key and index column,
// so a link carries no more than it needs.
class TDependObj {
public:
  TDependObj() = default;
  explicit TDependObj(TDbObj *aObj) : Obj(aObj) {}

  // Name and kind of the linked object (defined with TDbObj).
  const std::string &ObjName() const;
  TDbObject ObjType() const;
  std::string Caption() const;

  TOptionalText ObjField;    // field of the linked object; empty for links made here
  TDbObj *Obj = nullptr;     // the linked object; never null in a list
  std::int32_t PosX = 0;     // column of the reference in the source text
  // The line and the flags share one word: a large schema holds a few links per key and
  // index column, and the record stays at three words.
  std::int32_t PosY : 29 = 0; // line of the reference in the source text
  bool Active : 1 = true;     // still to be handled by the running create or drop cascade
  bool Computed : 1 = false;  // link of a computed column
  // The server recorded this dependency (pg_depend); a link read only from a body that
  // PostgreSQL does not check when it creates the object (PL/pgSQL and other string
  // bodies) has it false and may give way when statements are ordered.
  bool Catalog : 1 = false;
};
static_assert(sizeof(TDependObj) == 3 * sizeof(void *), "a link is three words");

// An object's links, held by value in one array: a large schema has hundreds of thousands
// of objects, most with a few links or none, so the list takes two words where a vector
// takes three, and it grows by one place at a time while it is short. Links are made only
// while a structure is read (extracted or parsed); the create and drop cascades change
// their flags and never add or remove one, so a link they hold stays in place.
class TDependList {
public:
  using value_type = TDependObj;
  using iterator = TDependObj *;
  using const_iterator = const TDependObj *;

  TDependList() = default;
  TDependList(const TDependList &) = delete;
  TDependList &operator=(const TDependList &) = delete;

  std::size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }
  TDependObj &operator[](std::size_t i) { return fItems[i]; }
  const TDependObj &operator[](std::size_t i) const { return fItems[i]; }
  iterator begin() { return fItems.get(); }
  iterator end() { return fItems.get() + fSize; }
  const_iterator begin() const { return fItems.get(); }
  const_iterator end() const { return fItems.get() + fSize; }

  void push_back(TDependObj link) {
    if (fSize == fCapacity)
      Grow();
    fItems[fSize++] = std::move(link);
  }
  // Removes the link at POS; the links after it move up one place.
  iterator erase(const_iterator pos) {
    const std::size_t at = static_cast<std::size_t>(pos - begin());
    for (std::size_t i = at + 1; i < fSize; ++i)
      fItems[i - 1] = std::move(fItems[i]);
    fItems[--fSize] = TDependObj();
    return begin() + at;
  }

private:
  void Grow() {
    const std::uint32_t capacity = fCapacity < 4 ? fCapacity + 1 : fCapacity + fCapacity / 2;
    auto items = std::make_unique<TDependObj[]>(capacity);
    for (std::uint32_t i = 0; i < fSize; ++i)
      items[i] = std::move(fItems[i]);
    fItems = std::move(items);
    fCapacity = capacity;
  }

  std::unique_ptr<TDependObj[]> fItems;
  std::uint32_t fSize = 0;
  std::uint32_t fCapacity = 0;
};

} // namespace vex
