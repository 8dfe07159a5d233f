#pragma once
// TQDBLocalBLOBStream: one open BLOB field of a cursor. It reads and writes the
// compressed BLOB stream a table object made over the field's content in a holding
// stream, and owns both. Opened with bomRead it refuses writes and resizes.

#include <cstdint>
#include <memory>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/componentservices/QDBBaseLocalBLOBStream.h"

namespace qdb {

class TQDBCursor;

class TQDBLocalBLOBStream : public TQDBBaseLocalBLOBStream {
public:
  TQDBLocalBLOBStream(std::unique_ptr<TQDBCompressedBLOBStream> TemporaryStream,
                      std::unique_ptr<TQDBStream> HoldingStream, TQDBCursor& Cursor, TQDBBLOBOpenMode OpenMode,
                      std::int32_t FieldNo);

  std::int32_t Read(void* Buffer, std::int32_t Count) override;
  // 10115 "Cannot write to read only stream" in bomRead.
  std::int32_t Write(const void* Buffer, std::int32_t Count) override;
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override;
  // 10116 "Cannot write to read only stream" in bomRead.
  void SetSize(std::int64_t NewSize) override;

  TQDBCompressedBLOBStream& TemporaryStream() const override { return *FTemporaryStream; }
  TQDBBLOBOpenMode OpenMode() const { return FOpenMode; }
  bool IsWriting() const { return FOpenMode != bomRead; }
  // The physical field number.
  std::int32_t FieldNo() const { return FFieldNo; }
  TQDBCursor& Cursor() const { return FCursor; }

private:
  TQDBBLOBOpenMode FOpenMode;
  std::unique_ptr<TQDBStream> FHoldingStream;
  std::unique_ptr<TQDBCompressedBLOBStream> FTemporaryStream;  // over FHoldingStream, so freed before it
  std::int32_t FFieldNo;
  TQDBCursor& FCursor;
};

}  // namespace qdb
