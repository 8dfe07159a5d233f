#pragma once
// TReadAheadStream: reads another stream through a buffer of 64 KB, so that the old
// book's many small fields cost a system call per buffer rather than one each. It only
// reads: writing moves nothing. The source's size is taken once; a source that gives
// fewer bytes than asked (its end, or a failed read) gives them here too.

#include <cstdint>
#include <vector>

#include "platform/rtl/Stream.h"

namespace larderix {

class TReadAheadStream : public plat::TStream {
public:
  static constexpr std::int32_t kBufferSize = 64 * 1024;

  // Positions are the source's; reading starts at its current position.
  explicit TReadAheadStream(plat::TStream& Source);

  std::int32_t Read(void* Buffer, std::int32_t Count) override;
  std::int32_t Write(const void*, std::int32_t) override { return 0; }
  // Returns the new position, or -1 (the position unchanged) for one before the start.
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override;
  std::int64_t Size() override { return FSize; }

private:
  // Reads Count bytes at the position straight from the source; the bytes moved.
  std::int32_t ReadFromSource(char* Buffer, std::int32_t Count);

  plat::TStream& FSource;
  std::int64_t FSize;
  std::int64_t FPosition;
  std::vector<char> FBuffer;
  // The source's position of the buffer's first byte, and how many it holds.
  std::int64_t FBufferStart = 0;
  std::int32_t FBuffered = 0;
};

}  // namespace larderix
