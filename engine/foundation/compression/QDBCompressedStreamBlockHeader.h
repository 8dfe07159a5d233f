#pragma once
// TQDBCompressedStreamBlockHeader: the 20 bytes (little-endian, no padding) in front
// of every block of a compressed BLOB region. The region is header, compressed bytes,
// header, compressed bytes, ... back to back.

#include <cstdint>

namespace qdb {

struct TQDBCompressedStreamBlockHeader {
  static constexpr std::int32_t kStoredSize = 20;

  // Bytes of compressed data after the header.
  std::int32_t CompressedSize = 0;
  // Bytes the block decompresses to.
  std::int32_t UncompressedSize = 0;
  // CalcCRC32 from 0 over the uncompressed bytes.
  std::uint32_t Crc32 = 0;
  // From the first byte of this header to the next header: 20 + CompressedSize.
  std::int64_t OffsetToNextHeader = 0;

  void LoadFrom(const std::uint8_t* Bytes);
  void SaveTo(std::uint8_t* Bytes) const;
};

}  // namespace qdb
