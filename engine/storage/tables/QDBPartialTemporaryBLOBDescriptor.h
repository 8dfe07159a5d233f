#pragma once
// TQDBPartialTemporaryBLOBDescriptor: what the direct BLOB transfers of a table carry
// beside the compressed region: its block count, the value's length and the region's
// length. Stored as 20 bytes, little-endian, with no padding.

#include <cstdint>

namespace qdb {

struct TQDBPartialTemporaryBLOBDescriptor {
  static constexpr std::int32_t kStoredSize = 20;

  std::int32_t NumBlocks = 0;
  std::int64_t UncompressedSize = 0;
  std::int64_t CompressedSize = 0;
};

}  // namespace qdb
