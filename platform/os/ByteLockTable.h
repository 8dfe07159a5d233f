#pragma once
// TByteLockTable: the byte ranges that one file handle holds locked.
//
// The system merges and splits the ranges of one open file description freely and
// never refuses a description a lock it already has, so it cannot tell the handle
// that a range is locked twice, that a range to unlock is not held, or which of the
// handle's own bytes are locked. The handle keeps these answers here instead.

#include <cstdint>
#include <vector>

namespace plat {

struct TByteRange {
  std::int64_t Offset;
  std::int64_t Count;

  bool Overlaps(std::int64_t OtherOffset, std::int64_t OtherCount) const {
    return Offset < OtherOffset + OtherCount && OtherOffset < Offset + Count;
  }
  bool operator==(const TByteRange&) const = default;
};

class TByteLockTable {
public:
  // Whether a held range shares a byte with the given one.
  bool Overlaps(std::int64_t Offset, std::int64_t Count) const;
  // Whether exactly this range is held.
  bool Holds(std::int64_t Offset, std::int64_t Count) const;

  void Add(std::int64_t Offset, std::int64_t Count) { FRanges.push_back({Offset, Count}); }
  // Forgets the range that Holds found.
  void Remove(std::int64_t Offset, std::int64_t Count);
  void Clear() { FRanges.clear(); }

  // In the order they were taken.
  const std::vector<TByteRange>& Ranges() const { return FRanges; }

private:
  std::vector<TByteRange> FRanges;
};

}  // namespace plat
