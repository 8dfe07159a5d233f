#pragma once
// The null bitmap that opens a memory record buffer: the state of field N is bit
// (N mod 8) of byte (N div 8), least significant bit first; a set bit means NULL.

#include <cstdint>

namespace qdb {

inline bool IsFieldNull(const std::uint8_t* RecordBuffer, std::int32_t FieldNo) {
  return (RecordBuffer[FieldNo / 8] >> (FieldNo % 8)) & 1;
}

inline void SetFieldNull(std::uint8_t* RecordBuffer, std::int32_t FieldNo, bool IsNull) {
  const auto bit = static_cast<std::uint8_t>(1u << (FieldNo % 8));
  if (IsNull)
    RecordBuffer[FieldNo / 8] |= bit;
  else
    RecordBuffer[FieldNo / 8] &= static_cast<std::uint8_t>(~bit);
}

}  // namespace qdb
