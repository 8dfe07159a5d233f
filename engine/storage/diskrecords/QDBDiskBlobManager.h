#pragma once
// TQDBDiskBlobManager: the BLOB values of one table of a database file. A record
// holds a value's address: (page, entry) on a page that small values share, found
// through the table's BLOB page index, or (head page, 65535) for a large value. Each
// value that a memory record buffer works on is kept in a TQDBDiskBLOBCache, which the
// buffer names by a number that is never reused while the manager lives, so that a
// copied buffer never reaches another value's cache.
//
// Item number 255, which older files may hold for small and large values alike, is
// never handed out; such a value is deleted as large only after it read whole as a
// large value, all of whose listed pages are BLOB pages. A small address whose entry
// is missing raises 20162.
//
// A small value that a record change replaces or deletes stays on its shared page
// until that change is committed: the record as the file holds it names the value
// until then, and a commit cut off part way may leave that record in the file. The
// change's released values are staged while it runs, kept when it is applied, and
// deleted inside its commit, in the pages that commit writes under its journal, which
// puts back the record and the value together when the commit is cut off (large
// values free their pages at the commit, which leaves their bytes in place).
//
// A large value replaced by one that needs no more pages is rewritten in its own
// pages (TQDBLargeBlob::Rewrite): the record keeps its address, and the file's commit
// journal keeps those pages' originals as it keeps every changed page's. A record
// change taken back restores the old record, which names the old value's pages: when
// the change ends without being applied, the pages it rewrote get back the bytes the
// session saw before it, and those it released stay in use (TQDBBlobPagesUndo).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/foundation/compression/QDBBLOBDescriptor.h"
#include "engine/storage/diskrecords/QDBDiskBLOBCache.h"
#include "engine/storage/diskrecords/QDBBlobPagesUndo.h"
#include "engine/storage/file/QDBPageItemID.h"
#include "engine/storage/pageindexes/QDBBTreeBlobPageIndex.h"

namespace plat {
class TStream;
}

namespace qdb {

class TQDBBaseFieldManager;
class TQDBBaseRecordManager;
class TQDBCompressedBLOBStream;
class TQDBDatabaseData;
class TQDBPageManager;
class TQDBStream;
struct TQDBPartialTemporaryBLOBDescriptor;

class TQDBDiskBlobManager {
public:
  TQDBDiskBlobManager(TQDBPageManager& PageManager, const TQDBBaseFieldManager& FieldManager,
                      TQDBBaseRecordManager& RecordManager);
  // Frees what is left; Close reports caches still alive.
  ~TQDBDiskBlobManager();
  TQDBDiskBlobManager(const TQDBDiskBlobManager&) = delete;
  TQDBDiskBlobManager& operator=(const TQDBDiskBlobManager&) = delete;

  // 20150 while caches are alive.
  void Close();

  TQDBBTreeBlobPageIndex& BlobPageIndex() { return FBlobPageIndex; }
  std::size_t CacheCount() const { return FBlobCacheList.size(); }

  // The root page of the BLOB page index (-1 for none): a short stream raises 20189.
  void LoadMetadata(plat::TStream& Stream);
  void SaveMetadata(plat::TStream& Stream) const;
  void CreateBlobPageIndex();

  // Deletes the BLOB values of every record, then empties (Delete: drops) the index.
  void Empty(std::int32_t SessionID);
  void Delete(std::int32_t SessionID);

  // Caches the field's stored value unless it is cached or there is none.
  void ReadBlob(std::int32_t SessionID, std::uint8_t* RecordBuffer, std::int32_t FieldNo);
  // Writes a modified cache: the old value goes, a non-empty new one gets an address
  // in the record buffer, and the cache is freed.
  void WriteBlob(std::int32_t SessionID, std::uint8_t* RecordBuffer, std::int32_t FieldNo);
  void WriteBlobs(std::int32_t SessionID, std::uint8_t* RecordBuffer);
  // Releases the stored value; the address in the record buffer stays.
  void DeleteBlob(std::int32_t SessionID, std::uint8_t* RecordBuffer, std::int32_t FieldNo);
  void DeleteBlobs(std::int32_t SessionID, std::uint8_t* RecordBuffer);

  // The small values released by the session's record change under way: kept when the
  // change is applied, dropped when it ends (a change that failed was taken back). What
  // it did to large values' pages is forgotten when it is applied, and undone when it
  // ends without that.
  void DropStagedReleases(std::int32_t SessionID);
  void KeepStagedReleases(std::int32_t SessionID);
  // Whether kept values wait for the session's commit to be deleted.
  bool HasKeptReleases(std::int32_t SessionID) const;
  // Deletes the kept values in the session's pages, inside the commit of the changes
  // that released them.
  void DeleteKeptReleases(std::int32_t SessionID);
  // Forgets every value released and every page rewritten in the session: its changes
  // were thrown away with its pages.
  void ForgetReleases(std::int32_t SessionID);

  // The field's value for a reader, in a block of its own: a live cache's is copied
  // (the buffer's own unwritten change); a stored one is read from the pages straight
  // into the block, leaving no cache behind. A null field gives an empty value; 20162
  // when a non-null field yields no value.
  TQDBDiskBLOBCache ReadBlobValue(std::int32_t SessionID, const std::uint8_t* RecordBuffer, std::int32_t FieldNo);
  // A reader's stream over the field's stored value when that is a large one and the
  // buffer holds no cache of it (TQDBLargeBlobStream), its counts into Counts; nil for
  // anything else, which ReadBlobValue reads. Called under the database's lock.
  std::unique_ptr<TQDBStream> OpenLargeValue(TQDBDatabaseData& Database, std::int32_t SessionID,
                                             const std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                             TQDBDiskBLOBCache& Counts);
  // The stored form of the field's value into Stream and its counts into the
  // descriptor, read as ReadBlobValue reads it.
  void CopyBlobFromRecordBufferToStream(std::int32_t SessionID, std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                        TQDBBLOBDescriptor& BLOBDescriptor, plat::TStream& Stream);
  // A new value from a closing BLOB stream that was written (StreamModified): replaces
  // the field's cache, taking over the stream's block when it holds the value in
  // memory; the field is null when the stream is empty (StreamSize 0).
  void CopyBlobFromStreamToRecordBuffer(std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                        TQDBCompressedBLOBStream& Stream, bool StreamModified,
                                        std::int64_t StreamSize);
  // The field's stored form in place: the counts into the descriptor and BlobData at
  // the field's cache, which keeps it (nil and zeros for a null or empty value); 20291
  // when a non-null field yields no value.
  void GetDirectBlobInfoFromRecordBuffer(std::int32_t SessionID, std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                         TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor,
                                         std::uint8_t*& BlobData);
  // A new value from a stored form: replaces the field's cache with a copy of the
  // descriptor's CompressedSize bytes at BlobData; the field is null when there are none.
  void SetDirectBlobInfoFromRecordBuffer(std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                         const TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor,
                                         const std::uint8_t* BlobData);
  void ClearBlobInRecordBuffer(std::uint8_t* RecordBuffer, std::int32_t FieldNo, bool ForceClear);
  // Frees an unmodified cache, or any with ForceClear.
  void FreeBlobCache(std::uint8_t* RecordBuffer, std::int32_t FieldNo, bool ForceClear);

  // The field's live cache, or nil.
  TQDBDiskBLOBCache* FindBlobCache(const std::uint8_t* RecordBuffer, std::int32_t FieldNo) const;
  TQDBPageItemID GetBlobAddress(const std::uint8_t* RecordBuffer, std::int32_t FieldNo) const;

private:
  std::uint8_t* FieldData(const std::uint8_t* RecordBuffer, std::int32_t FieldNo) const;
  void SetBlobAddress(std::uint8_t* RecordBuffer, std::int32_t FieldNo, TQDBPageItemID Address) const;
  TQDBDiskBLOBCache& CreateBlobCache(std::uint8_t* RecordBuffer, std::int32_t FieldNo);
  bool IsBlobField(std::int32_t FieldNo) const;

  // The field's live cache, or its stored value read into Scratch; 20162 when a
  // non-null field has neither.
  const TQDBDiskBLOBCache& CachedOrStoredValue(std::int32_t SessionID, const std::uint8_t* RecordBuffer,
                                               std::int32_t FieldNo, TQDBDiskBLOBCache& Scratch);
  void InternalReadBlob(std::int32_t SessionID, TQDBPageItemID Address, TQDBDiskBLOBCache& BlobCache);
  TQDBPageItemID InternalWriteBlob(std::int32_t SessionID, const TQDBDiskBLOBCache& BlobCache);
  // Whether a stored form of that size goes on a page that small values share.
  bool FitsSmallBlobPage(std::int64_t StoredSize) const;
  // Writes the value over the large one at Address in its pages when it is large too
  // and needs no more of them; False when it took nothing.
  bool RewriteInPlace(std::int32_t SessionID, TQDBPageItemID Address, const TQDBDiskBLOBCache& BlobCache);
  // Deletes a large value at once; a small one is staged.
  void ReleaseBlob(std::int32_t SessionID, TQDBPageItemID& Address);
  bool IsLargeValue(std::int32_t SessionID, TQDBPageItemID Address);
  void ReadSmallBlob(std::int32_t SessionID, TQDBPageItemID Address, TQDBDiskBLOBCache& BlobCache);
  TQDBPageItemID WriteSmallBlob(std::int32_t SessionID, const TQDBDiskBLOBCache& BlobCache);
  void DeleteSmallBlob(std::int32_t SessionID, TQDBPageItemID Address);
  // Whether an item-255 value reads whole as a large one.
  bool ReadsWholeAsLarge(std::int32_t SessionID, std::int32_t PageNo);

  TQDBPageManager& LPageManager;
  const TQDBBaseFieldManager& LFieldManager;
  TQDBBaseRecordManager& LRecordManager;
  std::map<std::uint32_t, std::unique_ptr<TQDBDiskBLOBCache>> FBlobCacheList;
  std::uint32_t FLastCacheNumber = 0;
  TQDBBTreeBlobPageIndex FBlobPageIndex;
  std::map<std::int32_t, std::vector<TQDBPageItemID>> FStagedReleases;
  std::map<std::int32_t, std::vector<TQDBPageItemID>> FKeptReleases;
  std::map<std::int32_t, TQDBBlobPagesUndo> FPagesUndo;
};

}  // namespace qdb
