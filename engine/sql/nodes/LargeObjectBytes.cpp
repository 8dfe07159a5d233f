#include "engine/sql/nodes/LargeObjectBytes.h"

#include <memory>

#include "engine/foundation/streams/QDBStream.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {

// Puts a record buffer in place of the cursor's current one while its large objects
// are opened; the cursor's own buffer comes back however the scope ends.
class TCurrentBufferSwap {
public:
  TCurrentBufferSwap(TQDBCursor& Cursor, std::uint8_t* Buffer)
      : FCursor(Cursor), FOwnBuffer(Cursor.FCurrentRecordBuffer) {
    FCursor.FCurrentRecordBuffer = Buffer;
  }
  TCurrentBufferSwap(const TCurrentBufferSwap&) = delete;
  TCurrentBufferSwap& operator=(const TCurrentBufferSwap&) = delete;
  ~TCurrentBufferSwap() { FCursor.FCurrentRecordBuffer = FOwnBuffer; }

private:
  TQDBCursor& FCursor;
  std::uint8_t* FOwnBuffer;
};

// Lets the table drop what reading a buffer's large objects cached, however the scope
// ends; values written into the buffer and not yet posted stay.
class TBlobCacheRelease {
public:
  TBlobCacheRelease(TQDBTableData& Table, std::uint8_t* Buffer) : FTable(Table), FBuffer(Buffer) {}
  TBlobCacheRelease(const TBlobCacheRelease&) = delete;
  TBlobCacheRelease& operator=(const TBlobCacheRelease&) = delete;
  ~TBlobCacheRelease() { FTable.ReleaseBlobReadCaches(FBuffer); }

private:
  TQDBTableData& FTable;
  std::uint8_t* FBuffer;
};

}  // namespace

std::optional<std::string> ReadLargeObjectBytes(TQDBTableData& Table, TQDBCursor& Cursor, std::uint8_t* Record,
                                 std::int32_t FieldNo) {
  TBlobCacheRelease release(Table, Record);
  std::unique_ptr<TQDBStream> stream;
  {
    TCurrentBufferSwap swap(Cursor, Record);
    stream = Table.InternalCreateBlobStream(Cursor, false, FieldNo, bomRead);
  }
  if (stream == nullptr) return std::nullopt;
  const auto size = static_cast<std::int32_t>(stream->Size());
  std::string bytes(static_cast<std::size_t>(size), '\0');
  stream->SetPosition(0);
  if (size > 0) stream->ReadBuffer(bytes.data(), size);
  return bytes;
}

}  // namespace qdb
