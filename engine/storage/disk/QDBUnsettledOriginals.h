#pragma once
// TQDBUnsettledOriginals: the originals of the ranges of a database file that failed
// commits of this process may have left changed, while their undo waits (the disk
// refused the play-back); kept for a file no other process shares. The pages such a
// commit wrote before it failed hold its change in part: a record page as it was beside
// a BLOB page whose values the commit deleted, an index naming rows the table no longer
// holds. Reads of pages show these originals, so that this process goes on from the
// file as its last returned commit left it, and a change made again is made on that.
//
// Each range keeps the first original met: a later failed commit read its originals
// from a file the earlier one had changed already. A commit that returns makes the
// ranges it wrote the file's own again (Forget); a play-back that settles the file
// leaves nothing to show (Clear).

#include <cstdint>
#include <map>
#include <vector>

#include "engine/storage/disk/QDBRollbackJournal.h"

namespace qdb {

class TQDBUnsettledOriginals {
public:
  bool Empty() const { return FRanges.empty(); }
  // Takes the originals of the journal's images, the header's left out (the header is
  // read again as a record).
  void Add(const TQDBRollbackJournal::TContent& Journal);
  // The range [Start, End) holds what this process means it to hold.
  void Forget(std::int64_t Start, std::int64_t End);
  void Clear() { FRanges.clear(); }
  // Puts the originals held inside [Offset, Offset + Count) over Bytes, which hold the
  // file's bytes of that range.
  void ShowIn(std::int64_t Offset, std::uint8_t* Bytes, std::int64_t Count) const;
  // Whether originals are held for every byte of [Start, End).
  bool Covers(std::int64_t Start, std::int64_t End) const;

private:
  void AddRange(std::int64_t Start, const std::uint8_t* Bytes, std::int64_t Count);

  // Disjoint ranges by their start.
  std::map<std::int64_t, std::vector<std::uint8_t>> FRanges;
};

}  // namespace qdb
