#pragma once
// A damaged bzip2 stream that expands far past any sensible size before the damage
// shows: one block of 40 MB of zeros (some 50 bytes compressed, since bzip2 first
// turns runs into counts) whose block CRC has a bit flipped. A decoder finds the
// damage only after it has produced the whole block. Made once per program, through
// the engine's own compressor, for the compression tests and benchmark.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/foundation/compression/QDBCompression.h"

namespace qdb::test {

constexpr std::int32_t kExpandingBlockSize = 40 << 20;

inline const std::string& ExpandingBZip2Block() {
  static const std::string block = [] {
    const std::string zeros(kExpandingBlockSize, '\0');
    THeapBuffer packed;
    std::int32_t size = 0;
    if (!CompressBuffer(acaBZIP, 9, zeros.data(), kExpandingBlockSize, packed, size))
      throw std::runtime_error("bzip2 refused 40 MB of zeros");
    std::string bytes(reinterpret_cast<const char*>(packed.Data()), size);
    // "BZh9", the 6-byte block magic, then the block's CRC.
    bytes.at(10) ^= 1;
    return bytes;
  }();
  return block;
}

}  // namespace qdb::test
