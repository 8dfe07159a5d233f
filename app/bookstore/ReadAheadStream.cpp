/*
 * Answers small reads from a buffered stretch of the source and refills it when the position lies
 * outside. The position is this object's own: Seek changes only that number, and the source is
 * moved just before it is really read. A seek that lands inside the stretch therefore costs no new
 * read.
 */
#include "app/bookstore/ReadAheadStream.h"

#include <algorithm>
#include <cstring>

namespace larderix {

TReadAheadStream::TReadAheadStream(plat::TStream& Source)
    : FSource(Source), FSize(Source.Size()), FPosition(Source.Position()), FBuffer(kBufferSize) {}

std::int32_t TReadAheadStream::ReadFromSource(char* Buffer, std::int32_t Count) {
  if (FSource.Seek(FPosition, plat::TSeekOrigin::soBeginning) != FPosition) return 0;
  // A negative result becomes 0, so the callers can add it to their counts and treat a failure
  // like the end.
  return std::max(FSource.Read(Buffer, Count), 0);
}

std::int32_t TReadAheadStream::Read(void* Buffer, std::int32_t Count) {
  char* out = static_cast<char*>(Buffer);
  std::int32_t done = 0;
  while (done < Count) {
    const std::int64_t offset = FPosition - FBufferStart;
    // After a seek backwards the offset can be negative, so both ends are tested. With 65536 bytes
    // buffered from 0, position 70000 misses and causes a refill.
    if (offset >= 0 && offset < FBuffered) {
      const std::int32_t taken = std::min(Count - done, std::int32_t(FBuffered - offset));
      std::memcpy(out + done, FBuffer.data() + offset, std::size_t(taken));
      done += taken;
      FPosition += taken;
      continue;
    }
    // Nothing buffered here: a large rest goes straight into the caller's memory.
    if (Count - done >= kBufferSize) {
      const std::int32_t read = ReadFromSource(out + done, Count - done);
      done += read;
      FPosition += read;
      // The direct read is tried once, and a short result is returned as it is.
      break;
    }
    FBufferStart = FPosition;
    FBuffered = ReadFromSource(FBuffer.data(), kBufferSize);
    if (FBuffered == 0) break;
  }
  return done;
}

std::int64_t TReadAheadStream::Seek(std::int64_t Offset, plat::TSeekOrigin Origin) {
  const std::int64_t base = Origin == plat::TSeekOrigin::soBeginning ? 0
                            : Origin == plat::TSeekOrigin::soCurrent ? FPosition
                                                                     : FSize;
  if (base + Offset < 0) return -1;
  FPosition = base + Offset;
  return FPosition;
}

}  // namespace larderix
