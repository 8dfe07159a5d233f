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
  // Another process may change the pages between two reads with nothing to tell this
  // one; the session's own copies are what it must see, and they are not committed.
  // Either way the copy's reads check every data page, as getting the committed ones does.
  const bool copied = FPageManager.MultiUser() || FValue.ChangedBySession(FLayout);
  if (copied)
    CopyValue(TQDBLargeBlob::TPagesSeen::BySession);
  else
    FCommitted = FValue.GetCommittedPages(FLayout);
  FPageManager.StreamedThrough(FLayout.OwnPages);
  if (!copied) FPageManager.AddCommittedPagesReader(*this);
}

TQDBLargeBlobStream::~TQDBLargeBlobStream() {
  TQDBDatabaseLock lock(FDatabase);
  if (FSource == TSource::Pages) FPageManager.RemoveCommittedPagesReader(*this);
}

void TQDBLargeBlobStream::CopyValue(TQDBLargeBlob::TPagesSeen Seen) {
  TQDBMemoryBlock copy = TQDBMemoryBlock::ForOverwrite(FLayout.StoredSize);
  if (Seen == TQDBLargeBlob::TPagesSeen::Committed)
    CopyCommitted(0, FLayout.StoredSize, copy.Data());
  else
    FValue.CopyStored(FLayout, 0, FLayout.StoredSize, copy.Data(), Seen);
  FCopy = std::move(copy);
  FSource = TSource::Copy;
}

// The pages got when the stream opened serve while the cache keeps them all; once it
// let one go, each page is looked up again.
void TQDBLargeBlobStream::CopyCommitted(std::int64_t Offset, std::int64_t Count, std::uint8_t* To) {
  if (!FValue.CopyCommitted(FCommitted, Offset, Count, To))
    FValue.CopyStored(FLayout, Offset, Count, To, TQDBLargeBlob::TPagesSeen::Committed);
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
    CopyCommitted(FPosition, count, to);
  FPosition += count;
  return std::int32_t(count);
}

std::int32_t TQDBLargeBlobStream::Write(const void*, std::int32_t) { return 0; }

std::int64_t TQDBLargeBlobStream::Seek(std::int64_t Offset, plat::TSeekOrigin Origin) {
  FPosition = SeekTarget(FPosition, FLayout.StoredSize, Offset, Origin);
  return FPosition;
}

}  // namespace qdb
