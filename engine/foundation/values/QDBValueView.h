#pragma once
// TQDBValueView: one value as it lies in a buffer that belongs to someone else (a
// record buffer, a key, a value holder), in the layout of its storage type.
//
// Buffers carry no alignment (records are packed), so fixed-size values are copied
// out rather than read through a typed pointer. Size bounds every read: a fixed-size
// value in fewer bytes than its type takes reads the missing bytes as zero, and text
// ends at its first zero character or at Size, whichever comes first. A Size of -1
// means unknown: fixed-size values then take their type's size and text runs to its
// zero; byte strings cannot be read without their Size.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

#include "engine/foundation/types/QDBFieldTypes.h"

namespace qdb {

// The day number that stands for no date, and the 16-bit Boolean true.
constexpr std::int32_t EmptyDate = INT32_MIN;
constexpr std::uint16_t LogicalTrue = 0xFFFF;

struct TQDBValueView {
  const void* Data = nullptr;
  std::int32_t Size = -1;  // bytes, a string's terminating zero included; -1 when unknown
  TQDBBaseFieldType DataType = bftUnknown;
  bool IsNull = false;

  const char* Bytes() const { return static_cast<const char*>(Data); }

  // A fixed-size value of C++ type T; a long double is the x87 80-bit extended real
  // of bftExtended, stored in 10 bytes.
  template <class T>
  T Load() const {
    static_assert(!std::is_same_v<T, long double> || std::numeric_limits<long double>::digits == 64,
                  "bftExtended needs the x87 80-bit long double");
    constexpr size_t stored = std::is_same_v<T, long double> ? 10 : sizeof(T);
    T value{};
    // A copy of constant size compiles to a single load.
    if (Size < 0 || static_cast<size_t>(Size) >= stored)
      std::memcpy(&value, Data, stored);
    else
      std::memcpy(&value, Data, Size);
    return value;
  }

  // ANSI text up to its first zero byte.
  std::string_view AnsiText() const {
    if (Size < 0) return std::string_view(Bytes());
    const void* zero = std::memchr(Data, 0, Size);
    return std::string_view(Bytes(), zero ? static_cast<const char*>(zero) - Bytes() : Size);
  }

  // The number of UTF-16 characters up to the first zero character.
  size_t WideLength() const {
    const size_t limit = Size < 0 ? SIZE_MAX : static_cast<size_t>(Size) / 2;
    size_t length = 0;
    while (length < limit && (Bytes()[2 * length] != 0 || Bytes()[2 * length + 1] != 0)) ++length;
    return length;
  }
};

}  // namespace qdb
