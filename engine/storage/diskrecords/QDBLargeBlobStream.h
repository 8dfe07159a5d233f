#pragma once
// TQDBLargeBlobStream: the stored form of one large BLOB value, for a reader. It gives
// what the value held when the stream was opened; a read copies each page's part of it
// once, straight from the cached pages into the reader's buffer. The pages are checked
// and got when the stream opens; a read takes them from there, without a lookup per
// page, while the cache has let none of its shared pages go.
//
// The stream reads the committed pages as it goes; before any commit changes them (or
// the cache closes) it copies what is left of the value and reads that from then on.
// A value the session changed and has not committed, or one in a file other
// processes share, is copied when the stream opens, as the value was read before.
//
// Every call takes the database's lock: a commit of another thread copies the value
// under it. The stream is read only: writes write nothing.

#include <cstdint>

#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/foundation/streams/QDBStream.h"
#include "engine/storage/cache/QDBCommittedPagesReader.h"
#include "engine/storage/diskrecords/QDBLargeBlob.h"

namespace qdb {

class TQDBDatabaseData;
class TQDBPageManager;
struct TQDBDiskBLOBCache;

class TQDBLargeBlobStream final : public TQDBStream, private TQDBCommittedPagesReader {
public:
  // Opens the value at HeadPageNo; its block count and length go into Counts. Raises
  // what reading the value raises: its head, list and data pages are read and checked.
  // Called under the database's lock.
  TQDBLargeBlobStream(TQDBDatabaseData& Database, TQDBPageManager& PageManager, std::int32_t SessionID,
                      std::int32_t HeadPageNo, TQDBDiskBLOBCache& Counts);
  ~TQDBLargeBlobStream() override;
  TQDBLargeBlobStream(const TQDBLargeBlobStream&) = delete;
  TQDBLargeBlobStream& operator=(const TQDBLargeBlobStream&) = delete;

  // 20162 "Cannot read BLOB field value" once the cache closed before the value was copied.
  std::int32_t Read(void* Buffer, std::int32_t Count) override;
  std::int32_t Write(const void* Buffer, std::int32_t Count) override;
  // The position may be set anywhere; a read outside the value moves nothing.
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override;

private:
  enum class TSource { Pages, Copy, Lost };

  void BeforeCommit() override;
  void CacheClosed() noexcept override;
  void CopyValue(TQDBLargeBlob::TPagesSeen Seen);
  void CopyCommitted(std::int64_t Offset, std::int64_t Count, std::uint8_t* To);

  TQDBDatabaseData& FDatabase;
  TQDBPageManager& FPageManager;
  TQDBLargeBlob FValue;
  TQDBLargeBlob::TLayout FLayout;
  TQDBLargeBlob::TCommittedPages FCommitted;
  TSource FSource = TSource::Pages;
  TQDBMemoryBlock FCopy;
  std::int64_t FPosition = 0;
};

}  // namespace qdb
