#pragma once
// TQDBBTreeLeafEntries: the leaf entries of an index being built over a filled table,
// made from the records' buffers and sorted in memory in the tree's order by the key
// reference's own comparison: the keys (by their whole values when a part is cut to a
// width), then the references. Integer keys are sorted as packed numbers; others whose
// first part is text or an integer by the start of that part first, so that the whole
// comparison runs only between entries that start alike. The tree is then filled from
// them bottom up. The entries and the arrays of the sort are filled once per build and
// dropped after it: they take the process's huge-page blocks, which the next build uses
// again without touching fresh memory (HugePageAllocator.h).

#include <cstdint>
#include <span>
#include <vector>

#include "platform/os/HugePageAllocator.h"

namespace qdb {

class TQDBRecordKeyRef;

__extension__ typedef unsigned __int128 TPackedEntry;

template <class T>
using TSortArray = std::vector<T, plat::HugePageAllocator<T>>;

class TQDBBTreeLeafEntries {
public:
  // The key reference stays as it is while the entries live; room is made for
  // ExpectedCount entries.
  TQDBBTreeLeafEntries(TQDBRecordKeyRef& KeyRef, std::int64_t ExpectedCount);

  // The bytes the entries of RecordCount records take.
  static std::int64_t BytesFor(const TQDBRecordKeyRef& KeyRef, std::int64_t RecordCount);

  void Add(const std::uint8_t* RecordBuffer, const std::uint8_t* Reference);
  void Sort();
  // After Sort: whether two entries have equal keys.
  bool HasEqualKeys() const;
  // After Sort: each entry as a leaf page holds it, the short key and the reference.
  std::span<const std::uint8_t* const> InOrder() const { return FOrder; }

private:
  // Keys of integer parts only, packed with the reference into one number that orders
  // as the tree does; false when the key cannot be packed.
  bool SortPacked();
  // Where the references ascend with the entries' places, as when the entries were
  // made walking the table in its stored order: the packed keys with each entry's place
  // instead of its reference, in one 64-bit number (fresh memory is costly to touch,
  // and such numbers are radix-sorted); false when they do not fit in it.
  bool SortPackedByPlace(std::int32_t KeyBits);
  // An entry's integer key parts packed in the tree's order, and its reference.
  TPackedEntry PackedKey(const std::uint8_t* Entry) const;
  std::uint64_t PackedReference(const std::uint8_t* Entry) const;
  // Keys whose first part is text or an integer: by a number made of that part's start
  // (text by the start of its collation key), and by the whole comparison where those
  // numbers are equal; false for a first part of another type.
  bool SortByFirstPartPrefix();
  int CompareKeys(const std::uint8_t* Entry1, const std::uint8_t* Entry2) const;
  // The tree's order: the keys, then the references.
  bool EntryBefore(const std::uint8_t* Left, const std::uint8_t* Right) const;

  // The entry's key with its values whole: the full key when parts are cut.
  const std::uint8_t* WholeKey(const std::uint8_t* Entry) const;

  TQDBRecordKeyRef& FKeyRef;
  // Short key and reference; when parts are cut, the full key after them.
  std::int32_t FEntrySize;
  TSortArray<std::uint8_t> FBytes;
  TSortArray<const std::uint8_t*> FOrder;
};

}  // namespace qdb
