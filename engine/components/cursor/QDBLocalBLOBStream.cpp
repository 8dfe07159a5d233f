/*
 * Forwards each stream call to the compressed stream, which alone holds position and size, and
 * checks the open mode first where the call would change content.
 */
#include "engine/components/cursor/QDBLocalBLOBStream.h"

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

// Takes over both streams but keeps Cursor by reference, so the cursor must outlive this object.
TQDBLocalBLOBStream::TQDBLocalBLOBStream(std::unique_ptr<TQDBCompressedBLOBStream> TemporaryStream,
                                         std::unique_ptr<TQDBStream> HoldingStream, TQDBCursor& Cursor,
                                         TQDBBLOBOpenMode OpenMode, std::int32_t FieldNo)
    : FOpenMode(OpenMode),
      FHoldingStream(std::move(HoldingStream)),
      FTemporaryStream(std::move(TemporaryStream)),
      FFieldNo(FieldNo),
      FCursor(Cursor) {}

std::int32_t TQDBLocalBLOBStream::Read(void* Buffer, std::int32_t Count) {
  return FTemporaryStream->Read(Buffer, Count);
}

std::int32_t TQDBLocalBLOBStream::Write(const void* Buffer, std::int32_t Count) {
  // Thrown before the inner stream is touched, so a refused write changes nothing.
  if (!IsWriting()) throw EQDBException(10115, "Cannot write to read only stream");
  return FTemporaryStream->Write(Buffer, Count);
}

std::int64_t TQDBLocalBLOBStream::Seek(std::int64_t Offset, plat::TSeekOrigin Origin) {
  return FTemporaryStream->Seek(Offset, Origin);
}

void TQDBLocalBLOBStream::SetSize(std::int64_t NewSize) {
  // The text equals Write's; only the code, 10116 against 10115, tells a refused resize apart.
  if (!IsWriting()) throw EQDBException(10116, "Cannot write to read only stream");
  FTemporaryStream->SetSize(NewSize);
}

}  // namespace qdb
