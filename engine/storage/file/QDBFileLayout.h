#pragma once
// The frame of a database file. H is the offset of the header: 0 in every file the
// engine creates; elsewhere the signature search finds it.
//
//   H         76 bytes   TQDBDBHeader
//   H + 76    280 bytes  TQDBCryptoHeader
//   H + 356   20 bytes   TQDBLockedBytes
//   H + 376   4 bytes    LastObjectID: the last object ID handed out (signed 32-bit)
//   H + 380              pages 0 to TotalPageCount - 1, PageSize bytes each
//
// An opened file's offsets come from the sizes stored in its records, not from these
// constants. All integers are little-endian; records are packed.

#include <cstdint>

namespace qdb {

constexpr std::int64_t kDBHeaderSize = 76;
constexpr std::int64_t kCryptoHeaderSize = 280;
constexpr std::int64_t kLockedBytesSize = 20;
constexpr std::int64_t kLastObjectIDSize = 4;

// The offsets in a file whose header starts at 0.
constexpr std::int64_t kDefaultOffsetToCryptoHeader = kDBHeaderSize;
constexpr std::int64_t kDefaultOffsetToLockedBytes = kDefaultOffsetToCryptoHeader + kCryptoHeaderSize;
constexpr std::int64_t kDefaultOffsetToLastObjectID = kDefaultOffsetToLockedBytes + kLockedBytesSize;
constexpr std::int64_t kDefaultOffsetToFirstPage = kDefaultOffsetToLastObjectID + kLastObjectIDSize;

// Fixed pages: the first PFS page, the first EAM page, the system directory's first.
constexpr std::int32_t kFirstPFSPageNo = 0;
constexpr std::int32_t kFirstEAMPageNo = 1;
constexpr std::int32_t kSystemDirectoryPageNo = 2;

}  // namespace qdb
