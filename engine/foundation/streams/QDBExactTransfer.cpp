/*
 * Turns partial stream transfers into exceptions that carry the caller's error code. Reads and
 * writes note the position before the call, because the call moves it and the message should name
 * where the block began. Nothing is undone on failure: the stream stays where the partial transfer
 * left it.
 */
#include "engine/foundation/streams/QDBExactTransfer.h"

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

void WriteStreamExact(const void* Buffer, std::int32_t Count, plat::TStream& Stream, std::int32_t ErrorCode) {
  const std::int64_t position = Stream.Position();
  const std::int32_t written = Stream.Write(Buffer, Count);
  if (written < Count)
    throw EQDBException(ErrorCode,
                        "Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d",
                        {position, Stream.Size(), Count, written});
}

void RaiseShortRead(std::int32_t ErrorCode, std::int64_t Position, std::int64_t Size, std::int32_t Count,
                    std::int32_t Read) {
  throw EQDBException(ErrorCode,
                      "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                      {Position, Size, Count, Read});
}

void ReadStreamExact(void* Buffer, std::int32_t Count, plat::TStream& Stream, std::int32_t ErrorCode) {
  const std::int64_t position = Stream.Position();
  const std::int32_t read = Stream.Read(Buffer, Count);
  // Only a shortfall raises. A Count of 0 passes when the stream moves nothing, since 0 is not
  // below 0.
  if (read < Count) RaiseShortRead(ErrorCode, position, Stream.Size(), Count, read);
}

void SeekStreamExact(plat::TStream& Stream, std::int64_t Position, std::int32_t ErrorCode) {
  const std::int64_t before = Stream.Position();
  Stream.SetPosition(Position);
  // The position is read back to prove the seek. A memory stream also accepts a position past its
  // end, so passing here does not show that bytes exist there.
  if (Stream.Position() != Position)
    throw EQDBException(ErrorCode, "Cannot set stream position to %d. Position = %d, Size = %d",
                        {Position, before, Stream.Size()});
}

}  // namespace qdb
