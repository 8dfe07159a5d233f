/*
 * Packs small BLOB values into one page and keeps no index of them: Entries walks the packed heads
 * from byte 2, and finding, adding, reading and deleting all work from that walk. Callers hold
 * item numbers, not offsets, so entries can move when one before them is deleted. The view changes
 * the page's bytes in place and marks the page dirty.
 */
#include "engine/storage/diskrecords/QDBSmallBlobPage.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/diskrecords/QDBDiskBLOBCache.h"

namespace qdb {

// The bytes are copied into a new block before the old one is replaced, so BlobData and StoredSize
// change together at the end. With Size 0, Bytes is not read.
void TQDBDiskBLOBCache::SetData(const void* Bytes, std::int64_t Size) {
  TQDBMemoryBlock data = TQDBMemoryBlock::ForOverwrite(Size);
  if (Size > 0) std::memcpy(data.Data(), Bytes, std::size_t(Size));
  BlobData = std::move(data);
  StoredSize = Size;
}

namespace {

[[noreturn]] void RaiseMissingEntry() { throw EQDBException(20171, "Cannot find blob field"); }

}  // namespace

std::uint16_t TQDBSmallBlobPage::BlobCount() const { return GetLittleEndian<std::uint16_t>(LPage.PageData()); }

void TQDBSmallBlobPage::SetBlobCount(std::uint16_t Count) { PutLittleEndian(LPage.PageData(), Count); }

// An entry's place is known only from the sizes of those before it. Each head must fit the page
// before its stored size, at byte 6 of the head, is read, and that size must fit before the walk
// steps over it.
std::vector<TQDBSmallBlobPage::TEntry> TQDBSmallBlobPage::Entries() const {
  std::vector<TEntry> entries;
  const std::uint8_t* data = LPage.PageData();
  std::int64_t offset = kBlobCountSize;
  for (std::uint16_t i = 0; i < BlobCount(); ++i) {
    if (offset + kBlobEntryHeadSize > LPage.PageDataSize()) RaiseMissingEntry();
    const std::int64_t storedSize = GetLittleEndian<std::int64_t>(data + offset + 6);
    if (storedSize < 0 || offset + kBlobEntryHeadSize + storedSize > LPage.PageDataSize()) RaiseMissingEntry();
    const std::int32_t size = std::int32_t(kBlobEntryHeadSize + storedSize);
    entries.push_back({std::int32_t(offset), GetLittleEndian<std::uint16_t>(data + offset), size});
    offset += size;
  }
  return entries;
}

std::int32_t TQDBSmallBlobPage::EntriesEnd() const {
  const std::vector<TEntry> entries = Entries();
  return entries.empty() ? kBlobCountSize : entries.back().Offset + entries.back().Size;
}

// The answer points into the caller's vector and lasts no longer than it does.
const TQDBSmallBlobPage::TEntry* TQDBSmallBlobPage::FindEntry(const std::vector<TEntry>& Entries,
                                                              std::uint16_t ItemNo) const {
  const auto found = std::find_if(Entries.begin(), Entries.end(), [&](const TEntry& E) { return E.ItemNo == ItemNo; });
  return found == Entries.end() ? nullptr : &*found;
}

// The search starts at the entry count, which is free when nothing was deleted. With entries 0, 1
// and 2, deleting 1 leaves a count of 2; 2 is taken, so the next number is 3. After 0xFFFE it goes
// on at 0, and 255 is passed over.
std::uint16_t TQDBSmallBlobPage::GetNewItemNo() const {
  const std::vector<TEntry> entries = Entries();
  std::uint32_t candidate = BlobCount();
  for (std::uint32_t tries = 0; tries <= 0x10000; ++tries) {
    if (candidate == kLargeBlobItemNo) break;
    if (candidate != kAmbiguousBlobItemNo && FindEntry(entries, std::uint16_t(candidate)) == nullptr)
      return std::uint16_t(candidate);
    candidate = candidate == 0xFFFE ? 0 : candidate + 1;
  }
  throw EQDBException(20172, "Invalid blob field ID");
}

void TQDBSmallBlobPage::AddBlob(const TQDBDiskBLOBCache& BlobCache, TQDBPageItemID& PageItemID) {
  const std::uint16_t itemNo = GetNewItemNo();
  // The end is taken before the count is raised, since EntriesEnd walks as many entries as the
  // count names.
  std::uint8_t* entry = LPage.PageData() + EntriesEnd();
  TLittleEndianWriter head(entry);
  head(itemNo);
  head(BlobCache.NumBlocks);
  head(BlobCache.StoredSize);
  head(BlobCache.UncompressedSize);
  if (BlobCache.StoredSize > 0)
    std::memcpy(entry + kBlobEntryHeadSize, BlobCache.BlobData.Data(), std::size_t(BlobCache.StoredSize));
  SetBlobCount(std::uint16_t(BlobCount() + 1));
  LPage.SetIsDirty(true);
  PageItemID = {LPage.PageNo(), itemNo};
}

std::int32_t TQDBSmallBlobPage::DeleteBlob(TQDBPageItemID PageItemID) {
  const std::vector<TEntry> entries = Entries();
  const TEntry* entry = FindEntry(entries, PageItemID.ItemNo);
  if (entry == nullptr) RaiseMissingEntry();
  std::uint8_t* data = LPage.PageData();
  const std::int32_t end = entries.back().Offset + entries.back().Size;
  // The entries behind close the gap; the ranges may overlap, hence memmove. With entries of 30
  // bytes at 2 and 40 bytes at 32, deleting the first moves 72 - 2 - 30 = 40 bytes from 32 to 2.
  std::memmove(data + entry->Offset, data + entry->Offset + entry->Size,
               std::size_t(end - entry->Offset - entry->Size));
  SetBlobCount(std::uint16_t(BlobCount() - 1));
  LPage.SetIsDirty(true);
  return entry->Size;
}

bool TQDBSmallBlobPage::ReadBlob(TQDBDiskBLOBCache& BlobCache, TQDBPageItemID PageItemID) const {
  const std::vector<TEntry> entries = Entries();
  const TEntry* entry = FindEntry(entries, PageItemID.ItemNo);
  if (entry == nullptr) return false;
  const std::uint8_t* head = LPage.PageData() + entry->Offset;
  BlobCache.NumBlocks = GetLittleEndian<std::int32_t>(head + 2);
  BlobCache.UncompressedSize = GetLittleEndian<std::int64_t>(head + 14);
  BlobCache.Modified = false;
  BlobCache.SetData(head + kBlobEntryHeadSize, entry->Size - kBlobEntryHeadSize);
  return true;
}

}  // namespace qdb
