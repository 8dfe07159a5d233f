#pragma once
// Single bits of a byte buffer (null bitmaps of records, slot bitmaps of pages): bit n
// is bit n mod 8, counted from the least significant, of byte n div 8.

#include <cstdint>

namespace qdb {

inline bool GetBufferBit(std::int32_t BitNo, const void* Buffer) {
  return (static_cast<const std::uint8_t*>(Buffer)[BitNo >> 3] >> (BitNo & 7)) & 1;
}

// Sets or clears the bit, leaving the other bits of its byte as they are.
inline void SetBufferBit(bool Value, std::int32_t BitNo, void* Buffer) {
  std::uint8_t& byte = static_cast<std::uint8_t*>(Buffer)[BitNo >> 3];
  const auto mask = static_cast<std::uint8_t>(1u << (BitNo & 7));
  byte = Value ? byte | mask : byte & ~mask;
}

}  // namespace qdb
