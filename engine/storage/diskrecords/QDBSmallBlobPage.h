#pragma once
// TQDBSmallBlobPage: a short-lived view of a page that several small BLOB values
// share: an entry count, then the entries packed in the order they were added, each
// a 22-byte head (item number, block count, stored size, length) and the stored form.
// Entries are checked to lie within the page before any is used (20171 otherwise).
// Item number 255 is never handed out: readers of older files may take it for the
// mark of a large value.

#include <cstdint>
#include <vector>

#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBPage;
struct TQDBDiskBLOBCache;

constexpr std::int32_t kBlobEntryHeadSize = 22;
constexpr std::int32_t kBlobCountSize = 2;
constexpr std::uint16_t kLargeBlobItemNo = 0xFFFF;
constexpr std::uint16_t kAmbiguousBlobItemNo = 255;

class TQDBSmallBlobPage {
public:
  explicit TQDBSmallBlobPage(TQDBPage& Page) : LPage(Page) {}

  std::uint16_t BlobCount() const;
  // Where the entries end in the page data.
  std::int32_t EntriesEnd() const;

  // Appends an entry with a new item number; the caller has tested the room.
  void AddBlob(const TQDBDiskBLOBCache& BlobCache, TQDBPageItemID& PageItemID);
  // Removes the entry and answers the bytes it took: 20171 when it is missing.
  std::int32_t DeleteBlob(TQDBPageItemID PageItemID);
  // Copies the entry into the cache; False when it is missing.
  bool ReadBlob(TQDBDiskBLOBCache& BlobCache, TQDBPageItemID PageItemID) const;
  // 20172 when none is left.
  std::uint16_t GetNewItemNo() const;

private:
  struct TEntry {
    std::int32_t Offset;
    std::uint16_t ItemNo;
    std::int32_t Size;  // head and stored form
  };
  std::vector<TEntry> Entries() const;
  const TEntry* FindEntry(const std::vector<TEntry>& Entries, std::uint16_t ItemNo) const;
  void SetBlobCount(std::uint16_t Count);

  TQDBPage& LPage;
};

}  // namespace qdb
