/*
 * Holds original bytes of file ranges in a map keyed by start and lays them over bytes read from
 * the file. Add fills only the gaps between held ranges, Forget cuts a range out, and ShowIn and
 * Covers look ranges up. All of them rely on held ranges never overlapping: only the range just
 * before upper_bound can then reach over a start.
 */
#include "engine/storage/disk/QDBUnsettledOriginals.h"

#include <algorithm>
#include <cstring>

namespace qdb {

namespace {

std::int64_t EndOf(const std::pair<const std::int64_t, std::vector<std::uint8_t>>& Range) {
  return Range.first + std::int64_t(Range.second.size());
}

}  // namespace

void TQDBUnsettledOriginals::Add(const TQDBRollbackJournal::TContent& Journal) {
  for (const TQDBRollbackJournal::TImage& image : Journal.Images)
    if (image.Offset != Journal.HeaderOffset) AddRange(image.Offset, Journal.BytesOf(image), image.Length);
}

// Only the parts of the range that no held range covers are taken.
void TQDBUnsettledOriginals::AddRange(std::int64_t Start, const std::uint8_t* Bytes, std::int64_t Count) {
  const std::int64_t end = Start + Count;
  std::int64_t at = Start;
  auto next = FRanges.upper_bound(Start);
  if (next != FRanges.begin() && EndOf(*std::prev(next)) > at) at = EndOf(*std::prev(next));
  while (at < end) {
    // With 100 to 200 held, adding 50 to 250 stores 50 to 100, steps to 200 and stores 200 to 250.
    const std::int64_t gapEnd = next == FRanges.end() ? end : std::min(end, next->first);
    if (at < gapEnd)
      FRanges.emplace_hint(next, at, std::vector<std::uint8_t>(Bytes + (at - Start), Bytes + (gapEnd - Start)));
    if (next == FRanges.end()) break;
    at = std::max(at, EndOf(*next));
    ++next;
  }
}

// A held range that reaches past either end of the forgotten one keeps those parts.
void TQDBUnsettledOriginals::Forget(std::int64_t Start, std::int64_t End) {
  auto it = FRanges.upper_bound(Start);
  if (it != FRanges.begin() && EndOf(*std::prev(it)) > Start) --it;
  while (it != FRanges.end() && it->first < End) {
    const std::int64_t first = it->first;
    // Moved out first, because erase destroys the entry.
    std::vector<std::uint8_t> bytes = std::move(it->second);
    it = FRanges.erase(it);
    const std::int64_t last = first + std::int64_t(bytes.size());
    if (first < Start)
      FRanges.emplace(first, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + (Start - first)));
    // Forgetting 100 to 200 in a held 0 to 300 leaves 0 to 100 and 200 to 300. The iterator moves
    // to the new tail, whose start at End stops the loop.
    if (last > End) it = FRanges.emplace(End, std::vector<std::uint8_t>(bytes.end() - (last - End), bytes.end())).first;
  }
}

void TQDBUnsettledOriginals::ShowIn(std::int64_t Offset, std::uint8_t* Bytes, std::int64_t Count) const {
  const std::int64_t end = Offset + Count;
  auto it = FRanges.upper_bound(Offset);
  if (it != FRanges.begin()) --it;
  for (; it != FRanges.end() && it->first < end; ++it) {
    const std::int64_t from = std::max(Offset, it->first);
    const std::int64_t to = std::min(end, EndOf(*it));
    // The range stepped back to may end before Offset; from is then not below to, and nothing is
    // copied.
    if (from < to) std::memcpy(Bytes + (from - Offset), it->second.data() + (from - it->first), std::size_t(to - from));
  }
}

bool TQDBUnsettledOriginals::Covers(std::int64_t Start, std::int64_t End) const {
  auto it = FRanges.upper_bound(Start);
  if (it == FRanges.begin()) return Start >= End;
  --it;
  // Touching ranges count together: 0 to 100 and 100 to 200 cover 50 to 150. An empty range is
  // always covered.
  for (std::int64_t at = Start; at < End; ++it) {
    if (it == FRanges.end() || it->first > at || EndOf(*it) <= at) return false;
    at = EndOf(*it);
  }
  return true;
}

}  // namespace qdb
