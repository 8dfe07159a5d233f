#pragma once
// The element transfers of the catalogue's stream form. Every element is moved by the
// exact-transfer routines with its own native error code; numbers are little-endian
// whatever the machine. Stored counts and sizes are checked against their range and
// against the bytes left before anything is made from them, so that damaged metadata
// raises the element's read code instead of reading past its end.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBExactTransfer.h"
#include "platform/rtl/Stream.h"

namespace qdb {

// The most characters of a name held as a short string.
constexpr std::int32_t kMaxShortStringLength = 255;

// Cuts Name to a short string's length.
std::string ToShortString(std::string_view Name);

template <class T>
void WriteElement(plat::TStream& Stream, T Value, std::int32_t ErrorCode) {
  std::uint8_t bytes[sizeof(T)];
  PutLittleEndian(bytes, Value);
  WriteStreamExact(bytes, sizeof bytes, Stream, ErrorCode);
}

template <class T>
T ReadElement(plat::TStream& Stream, std::int32_t ErrorCode) {
  std::uint8_t bytes[sizeof(T)];
  ReadStreamExact(bytes, sizeof bytes, Stream, ErrorCode);
  return GetLittleEndian<T>(bytes);
}

inline void WriteBool(plat::TStream& Stream, bool Value, std::int32_t ErrorCode) {
  WriteElement<std::uint8_t>(Stream, Value ? 1 : 0, ErrorCode);
}
inline bool ReadBool(plat::TStream& Stream, std::int32_t ErrorCode) {
  return ReadElement<std::uint8_t>(Stream, ErrorCode) != 0;
}

// Raises ErrorCode "Stored <What> out of range: <Value>" unless Low <= Value <= High.
void CheckStoredRange(std::int64_t Value, std::int64_t Low, std::int64_t High, std::string_view What,
                      std::int32_t ErrorCode);
// Raises ErrorCode when Count items of at least MinItemSize bytes each cannot fit the
// bytes left in Stream (Count itself is not negative).
void CheckStoredCountFits(plat::TStream& Stream, std::int64_t Count, std::int64_t MinItemSize, std::string_view What,
                          std::int32_t ErrorCode);

// Raises LengthCode "Name '...' is too long to store: N characters, at most 255".
void CheckShortStringFits(std::string_view Name, std::int32_t LengthCode);
// A name as its length byte (LengthCode) and its characters (NameCode). A name longer
// than a short string is refused with LengthCode before anything is written.
void WriteShortString(plat::TStream& Stream, std::string_view Name, std::int32_t LengthCode, std::int32_t NameCode);
std::string ReadShortString(plat::TStream& Stream, std::int32_t LengthCode, std::int32_t NameCode);

// A name whose count (of CountWidth bytes: 1 or 4) holds its length plus one, followed
// by the short string whole: its length byte and its characters. MaxLength is what the
// count can hold (254 for a one-byte count, 255 for a four-byte one).
struct TCountedNameForm {
  std::int32_t CountWidth;
  std::int32_t CountCode;
  std::int32_t NameCode;

  std::int32_t MaxLength() const { return CountWidth == 1 ? 254 : kMaxShortStringLength; }
};
// Raises Form.CountCode "Name '...' is too long to store: N characters, at most M".
void CheckCountedNameFits(std::string_view Name, const TCountedNameForm& Form);
void WriteCountedName(plat::TStream& Stream, std::string_view Name, const TCountedNameForm& Form);
std::string ReadCountedName(plat::TStream& Stream, const TCountedNameForm& Form);

}  // namespace qdb
