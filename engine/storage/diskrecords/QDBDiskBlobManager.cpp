/*
 * Moves BLOB values between a table's record buffers, its shared small-value pages and the pages
 * of large values. An edit goes into a modified cache, which WriteBlob turns into a rewrite of the
 * old large value's pages or into a release of the old value and a fresh write, and the resulting
 * address goes into the buffer. Reads prefer a live cache to the pages. Releases are tracked per
 * session: small ones are staged, then kept, then deleted, while large ones are recorded for undo,
 * so KeepStagedReleases must run before DeleteKeptReleases, and DropStagedReleases takes back only
 * what was not kept.
 */
#include "engine/storage/diskrecords/QDBDiskBlobManager.h"

#include <cstring>
#include <vector>

#include "engine/foundation/compression/QDBCompressedBLOBStream.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBExactTransfer.h"
#include "engine/foundation/streams/QDBTemporaryStream.h"
#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/diskrecords/QDBLargeBlob.h"
#include "engine/storage/diskrecords/QDBLargeBlobStream.h"
#include "engine/storage/diskrecords/QDBSmallBlobPage.h"
#include "engine/storage/file/QDBPageType.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/tables/QDBBaseRecordManager.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/tables/QDBPartialTemporaryBLOBDescriptor.h"
#include "platform/rtl/Stream.h"

namespace qdb {

namespace {

// A BLOB field's data in a record buffer starts with the page number at 0 (four bytes) and the
// item number at 4 (two bytes); the number of its cache follows at 6 (four bytes).
constexpr std::int32_t kCacheReferenceOffset = 6;
// Page -1 is what marks this as no value. The item number is that of a large value, so code that
// tests the item number alone would take it for one.
constexpr TQDBPageItemID kNoBlob{-1, kLargeBlobItemNo};

// Both 0, as in a zero-filled buffer, and -1, as in kNoBlob, mean that there is no stored value.
// The item number plays no part.
bool NamesStoredValue(TQDBPageItemID Address) { return Address.PageNo != 0 && Address.PageNo != -1; }

[[noreturn]] void RaiseUnreadable(std::int32_t Code) { throw EQDBException(Code, "Cannot read BLOB field value"); }

// The Size bytes a closing BLOB stream holds, as a block of their own: a value held in
// memory hands its block over (the stream goes with its close), any other is read.
TQDBMemoryBlock HeldBytes(plat::TStream& Holding, std::int64_t Size) {
  if (auto* temporary = dynamic_cast<TQDBTemporaryStream*>(&Holding); temporary && temporary->InMemory())
    return TQDBMemoryBlock::Adopt(temporary->MemoryStream()->DetachBuffer());
  // The read fills every byte, or raises and the block goes unused.
  TQDBMemoryBlock data = TQDBMemoryBlock::ForOverwrite(Size);
  // The stream may stand anywhere after its last use, and the read must cover it from its first
  // byte.
  Holding.SetPosition(0);
  ReadStreamExact(data.Data(), std::int32_t(Size), Holding, 20162);
  return data;
}

}  // namespace

// The three managers are held by reference and must outlive this object.
TQDBDiskBlobManager::TQDBDiskBlobManager(TQDBPageManager& PageManager, const TQDBBaseFieldManager& FieldManager,
                                         TQDBBaseRecordManager& RecordManager)
    : LPageManager(PageManager), LFieldManager(FieldManager), LRecordManager(RecordManager),
      FBlobPageIndex(PageManager) {}

TQDBDiskBlobManager::~TQDBDiskBlobManager() = default;

// Frees nothing itself. Every cache must have been freed through a buffer that carries its number,
// and an abandoned edit needs ForceClear for that, since a modified cache survives a plain
// FreeBlobCache.
void TQDBDiskBlobManager::Close() {
  if (!FBlobCacheList.empty()) throw EQDBException(20150, "Blob cache not released");
}

void TQDBDiskBlobManager::LoadMetadata(plat::TStream& Stream) {
  std::uint8_t bytes[4];
  ReadStreamExact(bytes, 4, Stream, 20189);
  const std::int32_t rootPageNo = GetLittleEndian<std::int32_t>(bytes);
  // -1 passes, as a table may have no index yet; 0 and anything below -1 are refused before the
  // index is opened on them.
  if (rootPageNo == 0 || rootPageNo < -1) throw EQDBException(20117, "Index error: invalid page number");
  FBlobPageIndex.OpenIndex(rootPageNo);
}

// Writes the four bytes that LoadMetadata reads, low byte first: root page 258 is stored as 2, 1,
// 0, 0.
void TQDBDiskBlobManager::SaveMetadata(plat::TStream& Stream) const {
  std::uint8_t bytes[4];
  PutLittleEndian(bytes, FBlobPageIndex.RootPageNo());
  WriteStreamExact(bytes, 4, Stream, 20189);
}

void TQDBDiskBlobManager::CreateBlobPageIndex() { FBlobPageIndex.CreateIndex(-2); }

// The records are walked first because they alone name the values. DeleteBlobs deletes large
// values on the spot but only stages small ones, so these need the two further steps below before
// their entries go.
void TQDBDiskBlobManager::Empty(std::int32_t SessionID) {
  if (!LFieldManager.BlobFieldsPresent()) return;
  std::vector<std::uint8_t> record(std::size_t(LFieldManager.FieldDefs().GetMemoryRecordBufferSize()), 0);
  TQDBNavigationInfo info;
  info.GetRecordMode = grmNext;
  info.FirstPosition = true;
  info.RecordBuffer = record.data();
  for (LRecordManager.GetRecordBuffer(SessionID, info); info.GetRecordResult == grrOK;
       LRecordManager.GetRecordBuffer(SessionID, info))
    DeleteBlobs(SessionID, record.data());
  // The table empties in one change: the values go with it, as do those released
  // before in the session.
  KeepStagedReleases(SessionID);
  // Must come before the index is emptied, since each small value deleted here is also reported to
  // the index.
  DeleteKeptReleases(SessionID);
  FBlobPageIndex.EmptyIndex(SessionID);
}

// Empty runs first because deleting the values still needs the index that DropIndex removes.
void TQDBDiskBlobManager::Delete(std::int32_t SessionID) {
  if (!LFieldManager.BlobFieldsPresent()) return;
  Empty(SessionID);
  FBlobPageIndex.DropIndex(SessionID);
}

bool TQDBDiskBlobManager::IsBlobField(std::int32_t FieldNo) const {
  return IsBlobBaseFieldType(LFieldManager.FieldDefs().GetFieldDef(FieldNo).BaseFieldType());
}

// The cast lets readers and writers share one offset calculation. Only methods that were given a
// writable buffer may write through the result.
std::uint8_t* TQDBDiskBlobManager::FieldData(const std::uint8_t* RecordBuffer, std::int32_t FieldNo) const {
  return const_cast<std::uint8_t*>(RecordBuffer) + LFieldManager.FieldDefs().GetFieldDef(FieldNo).MemoryOffset();
}

// The bytes 5, 0, 0, 0, 2, 0 give page 5, item 2. The address is returned even when it names no
// value, so callers test it with NamesStoredValue.
TQDBPageItemID TQDBDiskBlobManager::GetBlobAddress(const std::uint8_t* RecordBuffer, std::int32_t FieldNo) const {
  const std::uint8_t* data = FieldData(RecordBuffer, FieldNo);
  return {GetLittleEndian<std::int32_t>(data), GetLittleEndian<std::uint16_t>(data + 4)};
}

// Must leave the cache number behind the address alone: WriteBlob stores the new address first and
// then frees the cache through that number.
void TQDBDiskBlobManager::SetBlobAddress(std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                         TQDBPageItemID Address) const {
  std::uint8_t* data = FieldData(RecordBuffer, FieldNo);
  PutLittleEndian(data, Address.PageNo);
  PutLittleEndian(data + 4, Address.ItemNo);
}

// Looks the number up instead of following a pointer, so a copied buffer whose cache was freed
// through another copy just finds nothing. While the cache lives, all copies of the buffer share
// it.
TQDBDiskBLOBCache* TQDBDiskBlobManager::FindBlobCache(const std::uint8_t* RecordBuffer, std::int32_t FieldNo) const {
  const auto reference = GetLittleEndian<std::uint32_t>(FieldData(RecordBuffer, FieldNo) + kCacheReferenceOffset);
  const auto found = FBlobCacheList.find(reference);
  return found == FBlobCacheList.end() ? nullptr : found->second.get();
}

// The field must have no live cache when this is called. Its number would be overwritten, and the
// old cache would stay in the list with no buffer to free it, which makes Close raise.
TQDBDiskBLOBCache& TQDBDiskBlobManager::CreateBlobCache(std::uint8_t* RecordBuffer, std::int32_t FieldNo) {
  // Numbers are never reused; 0 stands for no cache.
  if (FLastCacheNumber == UINT32_MAX) throw EQDBException(20161, "Pointer is nil");
  // Counting up before use makes 1 the first number, which keeps 0 free.
  const std::uint32_t number = ++FLastCacheNumber;
  // The reference stays good while other caches come and go, until this entry itself is erased.
  TQDBDiskBLOBCache& cache = *FBlobCacheList.emplace(number, std::make_unique<TQDBDiskBLOBCache>()).first->second;
  PutLittleEndian(FieldData(RecordBuffer, FieldNo) + kCacheReferenceOffset, number);
  return cache;
}

// A modified cache holds the only copy of an unwritten value, so it is dropped only on ForceClear.
// When no cache is found the buffer's number is left as it is; it can match nothing later.
void TQDBDiskBlobManager::FreeBlobCache(std::uint8_t* RecordBuffer, std::int32_t FieldNo, bool ForceClear) {
  const TQDBDiskBLOBCache* cache = FindBlobCache(RecordBuffer, FieldNo);
  if (cache == nullptr || (cache->Modified && !ForceClear)) return;
  std::uint8_t* reference = FieldData(RecordBuffer, FieldNo) + kCacheReferenceOffset;
  FBlobCacheList.erase(GetLittleEndian<std::uint32_t>(reference));
  PutLittleEndian(reference, std::uint32_t(0));
}

// Unlike FreeBlobCache, accepts a null buffer and then does nothing.
void TQDBDiskBlobManager::ClearBlobInRecordBuffer(std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                                  bool ForceClear) {
  if (RecordBuffer != nullptr) FreeBlobCache(RecordBuffer, FieldNo, ForceClear);
}

// An existing cache is never refreshed from the pages, so an unwritten change in it survives this
// call.
void TQDBDiskBlobManager::ReadBlob(std::int32_t SessionID, std::uint8_t* RecordBuffer, std::int32_t FieldNo) {
  const TQDBPageItemID address = GetBlobAddress(RecordBuffer, FieldNo);
  if (FindBlobCache(RecordBuffer, FieldNo) != nullptr || !NamesStoredValue(address)) return;
  TQDBDiskBLOBCache& cache = CreateBlobCache(RecordBuffer, FieldNo);
  try {
    InternalReadBlob(SessionID, address, cache);
  } catch (...) {
    // A cache left behind half filled would pass for the value, because the next ReadBlob returns
    // as soon as it finds one.
    FreeBlobCache(RecordBuffer, FieldNo, true);
    throw;
  }
}

// Without a modified cache the stored value and its address stay untouched. If a step raises, the
// buffer keeps its old address and the cache stays modified.
void TQDBDiskBlobManager::WriteBlob(std::int32_t SessionID, std::uint8_t* RecordBuffer, std::int32_t FieldNo) {
  TQDBDiskBLOBCache* cache = FindBlobCache(RecordBuffer, FieldNo);
  if (cache == nullptr || !cache->Modified) return;
  TQDBPageItemID address = GetBlobAddress(RecordBuffer, FieldNo);
  // A rewrite keeps the address. Otherwise the old value is released before the new one is
  // written, and the address starts again from kNoBlob, which is also what an empty new value ends
  // with.
  if (!RewriteInPlace(SessionID, address, *cache)) {
    if (NamesStoredValue(address)) ReleaseBlob(SessionID, address);
    address = kNoBlob;
    if (cache->UncompressedSize > 0) address = InternalWriteBlob(SessionID, *cache);
  }
  SetBlobAddress(RecordBuffer, FieldNo, address);
  // The flag has to be cleared first, or the unforced free below would keep the cache.
  cache->Modified = false;
  FreeBlobCache(RecordBuffer, FieldNo, false);
}

void TQDBDiskBlobManager::WriteBlobs(std::int32_t SessionID, std::uint8_t* RecordBuffer) {
  for (std::int32_t fieldNo = 0; fieldNo < LFieldManager.FieldDefs().Count(); ++fieldNo)
    if (IsBlobField(fieldNo)) WriteBlob(SessionID, RecordBuffer, fieldNo);
}

// Does not free the cache; the caller does that with FreeBlobCache or ClearBlobInRecordBuffer.
void TQDBDiskBlobManager::DeleteBlob(std::int32_t SessionID, std::uint8_t* RecordBuffer, std::int32_t FieldNo) {
  if (IsFieldNull(RecordBuffer, FieldNo)) return;
  // A local copy, which ReleaseBlob resets to kNoBlob while the buffer keeps the original address.
  TQDBPageItemID address = GetBlobAddress(RecordBuffer, FieldNo);
  if (NamesStoredValue(address)) ReleaseBlob(SessionID, address);
  // Cancels an unwritten change, so a later WriteBlob skips the field and the cache can be freed
  // without ForceClear.
  if (TQDBDiskBLOBCache* cache = FindBlobCache(RecordBuffer, FieldNo)) cache->Modified = false;
}

void TQDBDiskBlobManager::DeleteBlobs(std::int32_t SessionID, std::uint8_t* RecordBuffer) {
  for (std::int32_t fieldNo = 0; fieldNo < LFieldManager.FieldDefs().Count(); ++fieldNo)
    if (IsBlobField(fieldNo)) DeleteBlob(SessionID, RecordBuffer, fieldNo);
}

// The result refers either to the live cache or to Scratch, so it holds only while Scratch exists
// and the cache is not freed or replaced. The cache comes first because it may hold a change that
// the pages lack.
const TQDBDiskBLOBCache& TQDBDiskBlobManager::CachedOrStoredValue(std::int32_t SessionID,
                                                                  const std::uint8_t* RecordBuffer,
                                                                  std::int32_t FieldNo, TQDBDiskBLOBCache& Scratch) {
  if (const TQDBDiskBLOBCache* cache = FindBlobCache(RecordBuffer, FieldNo)) return *cache;
  const TQDBPageItemID address = GetBlobAddress(RecordBuffer, FieldNo);
  if (!NamesStoredValue(address)) RaiseUnreadable(20162);
  InternalReadBlob(SessionID, address, Scratch);
  return Scratch;
}

TQDBDiskBLOBCache TQDBDiskBlobManager::ReadBlobValue(std::int32_t SessionID, const std::uint8_t* RecordBuffer,
                                                     std::int32_t FieldNo) {
  TQDBDiskBLOBCache value;
  if (IsFieldNull(RecordBuffer, FieldNo)) return value;
  const TQDBDiskBLOBCache& found = CachedOrStoredValue(SessionID, RecordBuffer, FieldNo, value);
  // The same address means that the value was read from the pages into this very object, so no
  // copy is needed.
  if (&found == &value) return value;
  value.NumBlocks = found.NumBlocks;
  value.UncompressedSize = found.UncompressedSize;
  // The bytes are copied so that the result outlives the cache. Modified stays false in the copy,
  // even when the cache holds an unwritten change.
  value.SetData(found.BlobData.Data(), found.StoredSize);
  return value;
}

std::unique_ptr<TQDBStream> TQDBDiskBlobManager::OpenLargeValue(TQDBDatabaseData& Database, std::int32_t SessionID,
                                                                const std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                                                TQDBDiskBLOBCache& Counts) {
  // A live cache may hold a newer value than the pages, so it rules out streaming from them.
  if (IsFieldNull(RecordBuffer, FieldNo) || FindBlobCache(RecordBuffer, FieldNo) != nullptr) return nullptr;
  const TQDBPageItemID address = GetBlobAddress(RecordBuffer, FieldNo);
  // An item-255 value is turned away as well, since its kind is not known from the address.
  if (address.ItemNo != kLargeBlobItemNo || !NamesStoredValue(address)) return nullptr;
  return std::make_unique<TQDBLargeBlobStream>(Database, LPageManager, SessionID, address.PageNo, Counts);
}

void TQDBDiskBlobManager::CopyBlobFromRecordBufferToStream(std::int32_t SessionID, std::uint8_t* RecordBuffer,
                                                           std::int32_t FieldNo, TQDBBLOBDescriptor& BLOBDescriptor,
                                                           plat::TStream& Stream) {
  // Zeroed at the start and filled in only after the bytes are written, so a null field or a
  // failed write leaves zero counts.
  BLOBDescriptor.NumBlocks = 0;
  BLOBDescriptor.UncompressedSize = 0;
  if (IsFieldNull(RecordBuffer, FieldNo)) return;
  TQDBDiskBLOBCache scratch;
  const TQDBDiskBLOBCache& value = CachedOrStoredValue(SessionID, RecordBuffer, FieldNo, scratch);
  if (value.StoredSize > 0) WriteStreamExact(value.BlobData.Data(), std::int32_t(value.StoredSize), Stream, 20162);
  BLOBDescriptor.NumBlocks = value.NumBlocks;
  BLOBDescriptor.UncompressedSize = value.UncompressedSize;
}

void TQDBDiskBlobManager::CopyBlobFromStreamToRecordBuffer(std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                                           TQDBCompressedBLOBStream& Stream, bool StreamModified,
                                                           std::int64_t StreamSize) {
  // A stream that was only read leaves the field's cache and null flag as they were.
  if (!StreamModified) return;
  // Forced, because the new value replaces even a change that was not yet written.
  FreeBlobCache(RecordBuffer, FieldNo, true);
  TQDBDiskBLOBCache& cache = CreateBlobCache(RecordBuffer, FieldNo);
  cache.NumBlocks = std::int32_t(Stream.BLOBDescriptor().NumBlocks);
  cache.UncompressedSize = Stream.BLOBDescriptor().UncompressedSize;
  cache.Modified = true;
  plat::TStream& holding = Stream.CompressedStream();
  const std::int64_t size = holding.Size();
  // An empty stream still leaves a modified cache, without bytes. WriteBlob needs it to release
  // the old value, and an UncompressedSize of 0 makes it write nothing in its place.
  if (size > 0) {
    cache.BlobData = HeldBytes(holding, size);
    cache.StoredSize = size;
  }
  SetFieldNull(RecordBuffer, FieldNo, StreamSize == 0);
}

// BlobData points into the field's cache, so it holds only until that cache is freed or replaced,
// for example by WriteBlob on a modified field.
void TQDBDiskBlobManager::GetDirectBlobInfoFromRecordBuffer(std::int32_t SessionID, std::uint8_t* RecordBuffer,
                                                            std::int32_t FieldNo,
                                                            TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor,
                                                            std::uint8_t*& BlobData) {
  BLOBDescriptor = {};
  BlobData = nullptr;
  if (IsFieldNull(RecordBuffer, FieldNo)) return;
  ReadBlob(SessionID, RecordBuffer, FieldNo);
  const TQDBDiskBLOBCache* cache = FindBlobCache(RecordBuffer, FieldNo);
  // ReadBlob returns quietly when the address names no value, so a non-null field can arrive here
  // without a cache.
  if (cache == nullptr) RaiseUnreadable(20291);
  BLOBDescriptor.NumBlocks = cache->NumBlocks;
  BLOBDescriptor.UncompressedSize = cache->UncompressedSize;
  BLOBDescriptor.CompressedSize = cache->StoredSize;
  if (cache->StoredSize > 0) BlobData = cache->BlobData.Data();
}

// BlobData must not point into this field's own cache, as the pointer from
// GetDirectBlobInfoFromRecordBuffer does: that cache is freed before the bytes are copied.
void TQDBDiskBlobManager::SetDirectBlobInfoFromRecordBuffer(std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                                            const TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor,
                                                            const std::uint8_t* BlobData) {
  FreeBlobCache(RecordBuffer, FieldNo, true);
  TQDBDiskBLOBCache& cache = CreateBlobCache(RecordBuffer, FieldNo);
  cache.NumBlocks = BLOBDescriptor.NumBlocks;
  cache.UncompressedSize = BLOBDescriptor.UncompressedSize;
  cache.Modified = true;
  if (BLOBDescriptor.CompressedSize > 0) cache.SetData(BlobData, BLOBDescriptor.CompressedSize);
  SetFieldNull(RecordBuffer, FieldNo, BLOBDescriptor.CompressedSize == 0);
}

// The item number chooses the reader: 65535 goes to the large one, 255 is tried both ways, and any
// other number goes to the small one.
void TQDBDiskBlobManager::InternalReadBlob(std::int32_t SessionID, TQDBPageItemID Address,
                                           TQDBDiskBLOBCache& BlobCache) {
  TQDBLargeBlob large(LPageManager, SessionID);
  if (Address.ItemNo == kLargeBlobItemNo) return large.Read(Address.PageNo, BlobCache);
  if (Address.ItemNo != kAmbiguousBlobItemNo) return ReadSmallBlob(SessionID, Address, BlobCache);
  // Item 255 of an older file: the kind the page suggests first, then the other.
  bool looksLarge = false;
  // The guess only settles which kind is tried first, so a failure here is swallowed and the small
  // kind goes first.
  try {
    looksLarge = large.LooksLarge(Address.PageNo);
  } catch (const EQDBException&) {
  }
  try {
    if (looksLarge)
      large.Read(Address.PageNo, BlobCache);
    else
      ReadSmallBlob(SessionID, Address, BlobCache);
  } catch (const EQDBException&) {
    // This second attempt runs outside the try block, so when neither kind can be read its
    // exception reaches the caller.
    if (looksLarge)
      ReadSmallBlob(SessionID, Address, BlobCache);
    else
      large.Read(Address.PageNo, BlobCache);
  }
}

// An entry head and the page's entry count must fit beside the stored form.
bool TQDBDiskBlobManager::FitsSmallBlobPage(std::int64_t StoredSize) const {
  // The comparison is strict. If a page held 4000 bytes and the head and count took 20 together,
  // 3979 stored bytes would count as small and 3980 as large.
  return StoredSize + kBlobEntryHeadSize + kBlobCountSize < LPageManager.PageDataSize();
}

TQDBPageItemID TQDBDiskBlobManager::InternalWriteBlob(std::int32_t SessionID, const TQDBDiskBLOBCache& BlobCache) {
  // The stored size decides, not UncompressedSize, so a long value that compresses well can still
  // land on a shared page.
  if (FitsSmallBlobPage(BlobCache.StoredSize)) return WriteSmallBlob(SessionID, BlobCache);
  return {TQDBLargeBlob(LPageManager, SessionID).Write(BlobCache), kLargeBlobItemNo};
}

// Only a value addressed as large for certain: an item-255 one of an older file is
// released and written anew.
bool TQDBDiskBlobManager::RewriteInPlace(std::int32_t SessionID, TQDBPageItemID Address,
                                         const TQDBDiskBLOBCache& BlobCache) {
  // An empty new value or one that fits a shared page is refused too, so that WriteBlob releases
  // the old large pages instead of keeping them for it.
  if (Address.ItemNo != kLargeBlobItemNo || !NamesStoredValue(Address) || BlobCache.UncompressedSize <= 0 ||
      FitsSmallBlobPage(BlobCache.StoredSize))
    return false;
  // Indexing the map creates the session's undo record on first use. Over an old value of five
  // pages, a new one needing three is rewritten; one needing seven gives False, and WriteBlob
  // releases and writes anew.
  return TQDBLargeBlob(LPageManager, SessionID).Rewrite(Address.PageNo, BlobCache, FPagesUndo[SessionID]);
}

// A page that merely looks large is not proof enough for a deletion, so the whole value is read
// into a throwaway cache. A database error on the way counts as not large, and the value is then
// released as a small one.
bool TQDBDiskBlobManager::ReadsWholeAsLarge(std::int32_t SessionID, std::int32_t PageNo) {
  TQDBLargeBlob large(LPageManager, SessionID);
  try {
    TQDBDiskBLOBCache whole;
    if (!large.LooksLarge(PageNo)) return false;
    large.Read(PageNo, whole);
    return true;
  } catch (const EQDBException&) {
    return false;
  }
}

// The order matters for cost: the full read is made only for item 255.
bool TQDBDiskBlobManager::IsLargeValue(std::int32_t SessionID, TQDBPageItemID Address) {
  return Address.ItemNo == kLargeBlobItemNo ||
         (Address.ItemNo == kAmbiguousBlobItemNo && ReadsWholeAsLarge(SessionID, Address.PageNo));
}

// The address must name a stored value, and callers check that first: kNoBlob carries the large
// item number and would be deleted as a large value on page -1.
void TQDBDiskBlobManager::ReleaseBlob(std::int32_t SessionID, TQDBPageItemID& Address) {
  if (IsLargeValue(SessionID, Address))
    TQDBLargeBlob(LPageManager, SessionID).Delete(Address.PageNo, FPagesUndo[SessionID]);
  else
    FStagedReleases[SessionID].push_back(Address);
  Address = kNoBlob;
}

// After KeepStagedReleases this changes no pages, since the staged list is gone and the undo
// record is cleared. Otherwise the large values' pages are put back, and the small values were
// never touched.
void TQDBDiskBlobManager::DropStagedReleases(std::int32_t SessionID) {
  FStagedReleases.erase(SessionID);
  const auto rewritten = FPagesUndo.find(SessionID);
  if (rewritten == FPagesUndo.end()) return;
  rewritten->second.Restore(LPageManager, SessionID);
  FPagesUndo.erase(rewritten);
}

void TQDBDiskBlobManager::KeepStagedReleases(std::int32_t SessionID) {
  // Once the change is applied its page rewrites must stand, so a later DropStagedReleases must
  // find nothing to restore.
  if (const auto applied = FPagesUndo.find(SessionID); applied != FPagesUndo.end()) applied->second.Clear();
  const auto staged = FStagedReleases.find(SessionID);
  // Returning here avoids creating an empty kept list, which HasKeptReleases would report as
  // waiting work.
  if (staged == FStagedReleases.end()) return;
  std::vector<TQDBPageItemID>& kept = FKeptReleases[SessionID];
  // Appended, because several changes may be applied before one commit: kept A and then staged B
  // and C give A, B, C.
  kept.insert(kept.end(), staged->second.begin(), staged->second.end());
  FStagedReleases.erase(staged);
}

bool TQDBDiskBlobManager::HasKeptReleases(std::int32_t SessionID) const {
  return FKeptReleases.contains(SessionID);
}

void TQDBDiskBlobManager::DeleteKeptReleases(std::int32_t SessionID) {
  const auto kept = FKeptReleases.find(SessionID);
  if (kept == FKeptReleases.end()) return;
  const std::vector<TQDBPageItemID> addresses = std::move(kept->second);
  // The list leaves the map before the first deletion, so if one raises, a repeated call does not
  // delete the earlier entries a second time.
  FKeptReleases.erase(kept);
  for (const TQDBPageItemID address : addresses) DeleteSmallBlob(SessionID, address);
}

// Unlike DropStagedReleases, restores no bytes: the undo record is simply discarded, and kept
// releases go as well as staged ones.
void TQDBDiskBlobManager::ForgetReleases(std::int32_t SessionID) {
  FPagesUndo.erase(SessionID);
  FStagedReleases.erase(SessionID);
  FKeptReleases.erase(SessionID);
}

void TQDBDiskBlobManager::ReadSmallBlob(std::int32_t SessionID, TQDBPageItemID Address,
                                        TQDBDiskBLOBCache& BlobCache) {
  // Asked for before the page itself is fetched, since reading ahead is of no use afterwards.
  LPageManager.ReadValuePagesAhead(SessionID, Address.PageNo, ptTableBlob);
  TQDBPageGuard pages(LPageManager);
  TQDBPage* page = pages.GetPage(SessionID, Address.PageNo, ptTableBlob, true);
  if (!TQDBSmallBlobPage(*page).ReadBlob(BlobCache, Address)) RaiseUnreadable(20162);
  // A small value lies on one page, so the position after it is the next page: a value on page 12
  // reports 13. A failed read reports nothing.
  LPageManager.ValueReadWindow().Ended(Address.PageNo + 1);
}

TQDBPageItemID TQDBDiskBlobManager::WriteSmallBlob(std::int32_t SessionID, const TQDBDiskBLOBCache& BlobCache) {
  // The entry head is counted in, so the search for room, the page check and the index entry all
  // use the same size.
  const std::int32_t blobSize = std::int32_t(BlobCache.StoredSize) + kBlobEntryHeadSize;
  TQDBPageGuard pages(LPageManager);
  std::int32_t pageNo = -1;
  TQDBPage* page = FBlobPageIndex.FindPageForNewBlob(SessionID, blobSize, pageNo)
                       ? pages.GetPage(SessionID, pageNo, ptTableBlob, true)
                       : pages.AddPage(SessionID, ptTableBlob);
  // A page just added was not found through the index, so its number has to be taken from the
  // page.
  pageNo = page->PageNo();
  TQDBSmallBlobPage blobPage(*page);
  const std::int32_t end = blobPage.EntriesEnd();
  // The index chose the page by its own record of free space; this checks the page itself, and
  // raises before either of them is changed.
  if (end + blobSize > page->PageDataSize())
    throw EQDBException(20290,
                        "Cannot add blob. Page is full: BlobCount=%d, BlobOffset=%d, BlobSize=%d, PageDataSize=%d, "
                        "SizeInBlobPageIndex=%d",
                        {blobPage.BlobCount(), end, blobSize, page->PageDataSize(),
                         FBlobPageIndex.GetBlobPageAllocatedSpace(SessionID, pageNo)});
  TQDBPageItemID address;
  blobPage.AddBlob(BlobCache, address);
  // Also done for a page just added, so that later small values can find the room left on it.
  FBlobPageIndex.AddBlob(SessionID, blobSize, pageNo);
  return address;
}

void TQDBDiskBlobManager::DeleteSmallBlob(std::int32_t SessionID, TQDBPageItemID Address) {
  TQDBPageGuard pages(LPageManager);
  TQDBPage* page = pages.GetPage(SessionID, Address.PageNo, ptTableBlob, true);
  TQDBSmallBlobPage blobPage(*page);
  const std::int32_t blobSize = blobPage.DeleteBlob(Address);
  // Read while the page is still held, because it is given back on the next line.
  const bool emptied = blobPage.BlobCount() == 0;
  // Given back before a possible removal, so that RemovePage does not meet a page still held here.
  pages.PutPage(page);
  if (emptied) LPageManager.RemovePage(SessionID, Address.PageNo);
  // Reported even when the page was removed, so that the index does not go on counting the entry's
  // space as used.
  FBlobPageIndex.DeleteBlob(SessionID, blobSize, Address.PageNo);
}

}  // namespace qdb
