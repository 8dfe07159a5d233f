#pragma once
// A value in the layout of its storage type, in a buffer of its own, for the tests of
// conversions and comparisons.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/values/QDBValueView.h"

namespace qdb::test {

struct StoredValue {
  TQDBBaseFieldType DataType = bftUnknown;
  std::string Bytes;
  bool IsNull = false;

  TQDBValueView View() const {
    return {Bytes.data(), static_cast<std::int32_t>(Bytes.size()), DataType, IsNull};
  }
};

// A fixed-size value: the object's bytes (an extended real its 10).
template <class T>
StoredValue Stored(TQDBBaseFieldType DataType, T Value) {
  std::string bytes(DataType == bftExtended ? 10 : sizeof(T), '\0');
  std::memcpy(bytes.data(), &Value, bytes.size());
  return {DataType, bytes};
}

// ANSI text with its terminating zero (a CLOB without it).
inline StoredValue StoredText(TQDBBaseFieldType DataType, std::string_view Text) {
  std::string bytes(Text);
  if (DataType != bftClob) bytes += '\0';
  return {DataType, bytes};
}

// UTF-16 text with its terminating zero character (a wide CLOB without it).
inline StoredValue StoredWide(TQDBBaseFieldType DataType, std::u16string_view Text) {
  std::string bytes(Text.size() * 2, '\0');
  std::memcpy(bytes.data(), Text.data(), bytes.size());
  if (DataType != bftWideClob) bytes.append(2, '\0');
  return {DataType, bytes};
}

inline StoredValue StoredNull(TQDBBaseFieldType DataType) { return {DataType, "", true}; }

}  // namespace qdb::test
