#pragma once
// Record IDs of temporary tables: the six bytes of a TQDBPageItemID hold the low 48
// bits of the 0-based record number, the page number its low 32 bits and the item
// number the next 16.

#include <cstdint>

#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

constexpr std::int64_t kTemporaryRecordNoMask = (std::int64_t{1} << 48) - 1;

inline std::int64_t TemporaryRecordNo(TQDBPageItemID RecordID) {
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(RecordID.PageNo)) |
         (static_cast<std::int64_t>(RecordID.ItemNo) << 32);
}

inline TQDBPageItemID TemporaryRecordID(std::int64_t RecordNo) {
  const std::int64_t bits = RecordNo & kTemporaryRecordNoMask;
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(bits & 0xFFFFFFFF)),
          static_cast<std::uint16_t>(bits >> 32)};
}

}  // namespace qdb
