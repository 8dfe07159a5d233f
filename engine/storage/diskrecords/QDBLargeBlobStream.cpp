#include "engine/storage/diskrecords/QDBLargeBlobStream.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/diskrecords/QDBDiskBLOBCache.h"
#include "engine/storage/tables/QDBDatabaseData.h"

namespace qdb {

TQDBLargeBlobStream::TQDBLargeBlobStream(TQDBDatabaseData& Database, TQDBPageManager& PageManager,
                                         std::int32_t SessionID, std::int32_t HeadPageNo, TQDBDiskBLOBCache& Counts)
    : FDatabase(Database), FPageManager(PageManager), FValue(PageManager, SessionID) {
  FLayout = FValue.Locate(HeadPageNo, Counts);
  FValue.CheckDataPages(FLayout);
  FPageManager.StreamedThrough(FLayout.OwnPages);
  // Another process may change the pages between two reads with nothing to tell this
  // one; the session's own copies are what it must see, and they are not committed.
  if (FPageManager.MultiUser() || FValue.ChangedBySession(FLayout))
    CopyValue(TQDBLargeBlob::TPagesSeen::BySession);
  else
    FPageManager.AddCommittedPagesReader(*this);
}

TQDBLargeBlobStream::~TQDBLargeBlobStream() {
  TQDBDatabaseLock lock(FDatabase);
  if (FSource == TSource::Pages) FPageManager.RemoveCommittedPagesReader(*this);
}

void TQDBLargeBlobStream::CopyValue(TQDBLargeBlob::TPagesSeen Seen) {
  TQDBMemoryBlock copy = TQDBMemoryBlock::ForOverwrite(FLayout.StoredSize);
  FValue.CopyStored(FLayout, 0, FLayout.StoredSize, copy.Data(), Seen);
  FCopy = std::move(copy);
  FSource = TSource::Copy;
}

// Told under the committing session's call: a failure to read is the reader's, not
// the commit's.
void TQDBLargeBlobStream::BeforeCommit() {
  try {
    CopyValue(TQDBLargeBlob::TPagesSeen::Committed);
  } catch (...) {
    FSource = TSource::Lost;
  }
}

void TQDBLargeBlobStream::CacheClosed() noexcept { FSource = TSource::Lost; }

std::int32_t TQDBLargeBlobStream::Read(void* Buffer, std::int32_t Count) {
  TQDBDatabaseLock lock(FDatabase);
  if (FSource == TSource::Lost) throw EQDBException(20162, "Cannot read BLOB field value");
  if (Count <= 0 || FPosition < 0 || FPosition >= FLayout.StoredSize) return 0;
  const std::int64_t count = std::min<std::int64_t>(Count, FLayout.StoredSize - FPosition);
  auto* to = static_cast<std::uint8_t*>(Buffer);
  if (FSource == TSource::Copy)
    std::memcpy(to, FCopy.Data() + FPosition, std::size_t(count));
  else
    FValue.CopyStored(FLayout, FPosition, count, to, TQDBLargeBlob::TPagesSeen::Committed);
  FPosition += count;
  return std::int32_t(count);
}

std::int32_t TQDBLargeBlobStream::Write(const void*, std::int32_t) { return 0; }

std::int64_t TQDBLargeBlobStream::Seek(std::int64_t Offset, plat::TSeekOrigin Origin) {
  FPosition = SeekTarget(FPosition, FLayout.StoredSize, Offset, Origin);
  return FPosition;
}

}  // namespace qdb
