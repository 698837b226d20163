#pragma once
// TDependObj, one dependency link between schema objects, and TDependList, the links an
// object holds: the objects it needs (UseOf) or the objects that need it (UseIn).

#include "schema/vexTypes.h"

#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace vex {

class TDbObj;

// One dependency link; the object it names is not owned. A plain record rather than a
// schema object of its own: a large schema holds several links per key and index column,
// so a link carries no more than the object and its flags.
class TDependObj {
public:
  TDependObj() = default;
  explicit TDependObj(TDbObj *aObj) : Obj(aObj) {}

  // Name and kind of the linked object (defined with TDbObj).
  const std::string &ObjName() const;
  TDbObject ObjType() const;
  std::string Caption() const;

  TDbObj *Obj = nullptr;     // the linked object; never null in a list
  bool Active = true;        // still to be handled by the running create or drop cascade
  bool Computed = false;     // link of a computed column
  // The server recorded this dependency (pg_depend); a link read only from a body that
  // PostgreSQL does not check when it creates the object (PL/pgSQL and other string
  // bodies) has it false and may give way when statements are ordered.
  bool Catalog = false;
};
static_assert(sizeof(TDependObj) == 2 * sizeof(void *), "a link is two words");

// An object's links, held by value in one block that starts with their count and room: a
// large schema has hundreds of thousands of objects, most with a few links or none, so the
// list takes one word (none at all while it is empty) where a vector takes three, and it
// grows by one place at a time while it is short. Links are made only while a structure is
// read (extracted or parsed); the create and drop cascades change their flags and never add
// or remove one, so a link they hold stays in place.
class TDependList {
public:
  using value_type = TDependObj;
  using iterator = TDependObj *;
  using const_iterator = const TDependObj *;

  TDependList() = default;
  TDependList(const TDependList &) = delete;
  TDependList &operator=(const TDependList &) = delete;
  ~TDependList() { Free(fBlock); }

  std::size_t size() const { return fBlock != nullptr ? fBlock->Size : 0; }
  bool empty() const { return size() == 0; }
  TDependObj &operator[](std::size_t i) { return Items(fBlock)[i]; }
  const TDependObj &operator[](std::size_t i) const { return Items(fBlock)[i]; }
  iterator begin() { return fBlock != nullptr ? Items(fBlock) : nullptr; }
  iterator end() { return begin() + size(); }
  const_iterator begin() const { return fBlock != nullptr ? Items(fBlock) : nullptr; }
  const_iterator end() const { return begin() + size(); }

  void push_back(TDependObj link) {
    if (fBlock == nullptr || fBlock->Size == fBlock->Capacity)
      Grow();
    new (Items(fBlock) + fBlock->Size) TDependObj(std::move(link));
    ++fBlock->Size;
  }
  // Removes the link at POS; the links after it move up one place.
  iterator erase(const_iterator pos) {
    TDependObj *items = Items(fBlock);
    const std::size_t at = static_cast<std::size_t>(pos - items);
    for (std::size_t i = at + 1; i < fBlock->Size; ++i)
      items[i - 1] = std::move(items[i]);
    items[--fBlock->Size].~TDependObj();
    return items + at;
  }

private:
  // The count and room of the links that follow it in the same allocation.
  struct alignas(TDependObj) THeader {
    std::uint32_t Size = 0;
    std::uint32_t Capacity = 0;
  };
  static TDependObj *Items(THeader *block) { return reinterpret_cast<TDependObj *>(block + 1); }

  static THeader *Allocate(std::uint32_t capacity) {
    void *memory = ::operator new(sizeof(THeader) + capacity * sizeof(TDependObj));
    THeader *block = new (memory) THeader;
    block->Capacity = capacity;
    return block;
  }
  static void Free(THeader *block) {
    if (block == nullptr)
      return;
    TDependObj *items = Items(block);
    for (std::uint32_t i = 0; i < block->Size; ++i)
      items[i].~TDependObj();
    block->~THeader();
    ::operator delete(block);
  }
  void Grow() {
    const std::uint32_t capacity = fBlock == nullptr ? 1
                                   : fBlock->Capacity < 4 ? fBlock->Capacity + 1
                                                          : fBlock->Capacity + fBlock->Capacity / 2;
    THeader *block = Allocate(capacity);
    if (fBlock != nullptr) {
      TDependObj *from = Items(fBlock);
      for (std::uint32_t i = 0; i < fBlock->Size; ++i)
        new (Items(block) + i) TDependObj(std::move(from[i]));
      block->Size = fBlock->Size;
      Free(fBlock);
    }
    fBlock = block;
  }

  THeader *fBlock = nullptr;
};

} // namespace vex
