#pragma once
// TQDBCoveredRanges: the byte ranges of a file that one commit's rollback journal has
// covered (kept or skipped). Cover answers the parts of a range not covered yet and
// covers them, so that each original is kept once.
//
// A commit covers thousands of small ranges (a state word for each page it gives back)
// in no one order. They are kept as two sorted vectors of disjoint ranges, no node a
// range: the newest few in a short one, where an insertion moves few entries, merged
// into the long one whenever the short one outgrows the square root of the long one.

#include <cstdint>
#include <utility>
#include <vector>

namespace qdb {

class TQDBCoveredRanges {
public:
  using TRange = std::pair<std::int64_t, std::int64_t>;  // start, end (past the last byte)

  // The parts of [Start, End) not covered yet, in ascending order, until the next call;
  // they are covered from now on.
  const std::vector<TRange>& Cover(std::int64_t Start, std::int64_t End);
  void Clear();

private:
  // Appends to Into the ranges of Sorted that overlap [Start, End).
  static void AppendOverlapping(const std::vector<TRange>& Sorted, std::int64_t Start, std::int64_t End,
                                std::vector<TRange>& Into);
  void MergeRecentWhenLong();

  std::vector<TRange> FSettled;
  std::vector<TRange> FRecent;
  // Kept between calls for their buffers.
  std::vector<TRange> FOverlapping;
  std::vector<TRange> FGaps;
};

}  // namespace qdb
