/*
 * Gives values out in newly allocated buffers. A conversion is done in a temporary
 * TQDBConvertedValue whose bytes are then copied out; plain text and fixed-size values are copied
 * directly.
 */
#include "engine/foundation/values/QDBConvertValue.h"

#include <cstring>

#include "engine/foundation/values/QDBConvertedValue.h"

namespace qdb {

namespace {

TQDBValueBuffer CopyBytes(const void* Value, std::int32_t Size) {
  TQDBValueBuffer buffer(Size);
  std::memcpy(buffer.Data(), Value, Size);
  return buffer;
}

// Text up to its first zero, then the zero.
template <class Char>
TQDBValueBuffer CopyText(std::basic_string_view<Char> Text) {
  // Without a zero, find returns npos and substr keeps the whole text. "ab", a zero and "cd"
  // become three bytes.
  Text = Text.substr(0, Text.find(Char{0}));
  TQDBValueBuffer buffer(static_cast<std::int32_t>((Text.size() + 1) * sizeof(Char)));
  std::memcpy(buffer.Data(), Text.data(), Text.size() * sizeof(Char));
  return buffer;
}

}  // namespace

TQDBValueBuffer ConvertValue(const TQDBValueView& Source, TQDBBaseFieldType TargetType) {
  // Must live until CopyBytes returns, as Data points into it.
  const TQDBConvertedValue converted(Source, TargetType);
  return CopyBytes(converted.Data(), converted.Size());
}

TQDBValueBuffer CopyValueToNewBuffer(std::string_view Text) { return CopyText(Text); }

TQDBValueBuffer CopyValueToNewBuffer(std::u16string_view Text) { return CopyText(Text); }

TQDBValueBuffer CopyValueToNewBuffer(TQDBBaseFieldType DataType, const void* Value) {
  return CopyBytes(Value, GetDataTypeSize(DataType, 0));
}

}  // namespace qdb
