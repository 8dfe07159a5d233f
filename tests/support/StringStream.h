/*
 * Serves reads and writes from a string held in memory, with a cap on the bytes moved per call.
 * Read, Write and Seek share Pos, so a read after a write goes on where the write stopped unless
 * Seek comes between.
 */
#pragma once
// A TStream over a string for tests, that moves at most MaxTransfer bytes per call so
// that short transfers can be provoked.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/rtl/Stream.h"

namespace qdb::test {

class StringStream : public plat::TStream {
public:
  explicit StringStream(std::string data = {}, std::int32_t maxTransfer = 1 << 30)
      : Data(std::move(data)), MaxTransfer(maxTransfer) {}

  std::int32_t Read(void* Buffer, std::int32_t Count) override {
    // With Pos at or past the end, n is zero or negative and nothing is read.
    auto n = static_cast<std::int32_t>(std::min<std::int64_t>({Count, MaxTransfer, std::int64_t(Data.size()) - Pos}));
    if (n <= 0) return 0;
    std::memcpy(Buffer, Data.data() + Pos, n);
    Pos += n;
    return n;
  }
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
    auto n = std::min(Count, MaxTransfer);
    // Writing 2 bytes at Pos 6 of a 4-byte string lengthens it to 8, with zeros at 4 and 5.
    if (Pos + n > std::int64_t(Data.size())) Data.resize(Pos + n);
    std::memcpy(Data.data() + Pos, Buffer, n);
    Pos += n;
    return n;
  }
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override {
    Pos = Origin == plat::TSeekOrigin::soBeginning ? Offset
          : Origin == plat::TSeekOrigin::soCurrent ? Pos + Offset
                                                   : std::int64_t(Data.size()) + Offset;
    return Pos;
  }

  std::string Data;
  std::int32_t MaxTransfer;
  std::int64_t Pos = 0;
};

}  // namespace qdb::test
