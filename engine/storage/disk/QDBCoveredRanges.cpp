#include "engine/storage/disk/QDBCoveredRanges.h"

#include <algorithm>
#include <cmath>

namespace qdb {

namespace {

// The short vector is merged once it holds more than this many ranges or the square
// root of the long one's count, whichever is more.
constexpr std::size_t kMinRecentRanges = 32;

}  // namespace

void TQDBCoveredRanges::AppendOverlapping(const std::vector<TRange>& Sorted, std::int64_t Start, std::int64_t End,
                                          std::vector<TRange>& Into) {
  // Disjoint ranges sorted by start are sorted by end as well.
  auto it = std::partition_point(Sorted.begin(), Sorted.end(), [&](const TRange& Range) { return Range.second <= Start; });
  for (; it != Sorted.end() && it->first < End; ++it) Into.push_back(*it);
}

const std::vector<TQDBCoveredRanges::TRange>& TQDBCoveredRanges::Cover(std::int64_t Start, std::int64_t End) {
  std::vector<TRange>& gaps = FGaps;
  gaps.clear();
  if (Start >= End) return gaps;
  FOverlapping.clear();
  AppendOverlapping(FSettled, Start, End, FOverlapping);
  const std::size_t settled = FOverlapping.size();
  AppendOverlapping(FRecent, Start, End, FOverlapping);
  std::inplace_merge(FOverlapping.begin(), FOverlapping.begin() + std::ptrdiff_t(settled), FOverlapping.end());
  std::int64_t at = Start;
  for (const TRange& covered : FOverlapping) {
    if (covered.first > at) gaps.emplace_back(at, covered.first);
    at = std::max(at, covered.second);
  }
  if (at < End) gaps.emplace_back(at, End);
  // The gaps touch no covered range inside [Start, End): each goes in at its place.
  for (const TRange& gap : gaps) FRecent.insert(std::lower_bound(FRecent.begin(), FRecent.end(), gap), gap);
  MergeRecentWhenLong();
  return gaps;
}

void TQDBCoveredRanges::MergeRecentWhenLong() {
  const auto limit = std::max(kMinRecentRanges, std::size_t(std::sqrt(double(FSettled.size()))));
  if (FRecent.size() <= limit) return;
  const std::size_t settled = FSettled.size();
  FSettled.insert(FSettled.end(), FRecent.begin(), FRecent.end());
  std::inplace_merge(FSettled.begin(), FSettled.begin() + std::ptrdiff_t(settled), FSettled.end());
  FRecent.clear();
}

void TQDBCoveredRanges::Clear() {
  FSettled.clear();
  FRecent.clear();
}

}  // namespace qdb
