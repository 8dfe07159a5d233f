#pragma once
// TQDBBLOBDescriptor: what the table code knows of one BLOB value: its block size,
// block count and length, where its region of blocks starts in the holding stream,
// and how it is compressed. Stored as 32 bytes, little-endian, with no padding.

#include <cstdint>

#include "engine/foundation/compression/QDBCompression.h"

namespace qdb {

struct TQDBBLOBDescriptor {
  static constexpr std::int32_t kStoredSize = 32;

  // Uncompressed bytes per block; 0 when creating means: choose by the mode.
  std::int32_t BlockSize = 0;
  std::int64_t NumBlocks = 0;
  std::int64_t UncompressedSize = 0;
  // Offset of the first block header in the holding stream.
  std::int64_t StartPosition = 0;
  TQDBCompressionAlgorithm CompressionAlgorithm = acaNone;
  std::uint8_t CompressionMode = 0;
  std::uint8_t Reserved[2] = {};

  void LoadFrom(const std::uint8_t* Bytes);
  void SaveTo(std::uint8_t* Bytes) const;
};

}  // namespace qdb
