#pragma once
// TQDBBLOBDescriptor: what the table code knows of one BLOB value (32 bytes, packed,
// little-endian): its block size, block count and length, where its region of blocks
// starts in the holding stream, and how it is compressed.

#include <cstdint>

#include "engine/foundation/QDBCompression.h"

namespace qdb {

#pragma pack(push, 1)
struct TQDBBLOBDescriptor {
  // Uncompressed bytes per block; 0 when creating means: choose by the mode.
  std::int32_t BlockSize = 0;
  std::int64_t NumBlocks = 0;
  std::int64_t UncompressedSize = 0;
  // Offset of the first block header in the holding stream.
  std::int64_t StartPosition = 0;
  TQDBCompressionAlgorithm CompressionAlgorithm = acaNone;
  std::uint8_t CompressionMode = 0;
  std::uint8_t Reserved[2] = {};
};
#pragma pack(pop)

static_assert(sizeof(TQDBBLOBDescriptor) == 32);

}  // namespace qdb
