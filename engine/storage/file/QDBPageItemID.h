#pragma once
// TQDBPageItemID: the address of a record or a BLOB: a page number and an item
// number on that page. Stored as a signed 32-bit page number and an unsigned 16-bit
// item number.

#include <cstdint>

namespace qdb {

struct TQDBPageItemID {
  std::int32_t PageNo = -1;
  std::uint16_t ItemNo = 0;

  bool operator==(const TQDBPageItemID&) const = default;
};

}  // namespace qdb
