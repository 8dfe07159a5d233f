#pragma once
// TQDBCompressedStreamBlockHeader: the 20 bytes (packed, little-endian) in front of
// every block of a compressed BLOB region. The region is header, compressed bytes,
// header, compressed bytes, ... back to back.

#include <bit>
#include <cstdint>

namespace qdb {

#pragma pack(push, 1)
struct TQDBCompressedStreamBlockHeader {
  // Bytes of compressed data after the header.
  std::int32_t CompressedSize = 0;
  // Bytes the block decompresses to.
  std::int32_t UncompressedSize = 0;
  // CalcCRC32 from 0 over the uncompressed bytes.
  std::uint32_t Crc32 = 0;
  // From the first byte of this header to the next header: 20 + CompressedSize.
  std::int64_t OffsetToNextHeader = 0;
};
#pragma pack(pop)

static_assert(sizeof(TQDBCompressedStreamBlockHeader) == 20);
// The header is stored as it lies in memory.
static_assert(std::endian::native == std::endian::little);

}  // namespace qdb
