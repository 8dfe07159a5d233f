#pragma once
// The six-byte header a key buffer carries at the cursor's key offset: Modified,
// Exclusive, and the signed 32-bit count of the leading index columns the key gives.

#include <cstdint>
#include <cstring>

namespace qdb::keyheader {

constexpr int kModified = 0;
constexpr int kExclusive = 1;
constexpr int kFieldCount = 2;

inline std::int32_t FieldCount(const std::uint8_t* Header) {
  std::int32_t count = 0;
  std::memcpy(&count, Header + kFieldCount, sizeof(count));
  return count;
}

inline void SetFieldCount(std::uint8_t* Header, std::int32_t Count) {
  std::memcpy(Header + kFieldCount, &Count, sizeof(Count));
}

}  // namespace qdb::keyheader
