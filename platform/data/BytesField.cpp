/*
 * Moves byte arrays in and out of fields of fixed or variable length; the variable kind keeps its
 * actual length in a word before the data. A variant that is not a byte array is stored as the
 * bytes of its ANSI text.
 */
#include "platform/data/BytesField.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/VariantConvert.h"

namespace plat {

namespace {

constexpr std::size_t LengthSize = 2;  // the length word before var-bytes

}  // namespace

std::vector<std::uint8_t> TBytesField::AsBytes() const {
  TFieldBuffer buffer = NewValueBuffer();
  if (!GetData(buffer.Data())) return {};
  const std::uint8_t* data = buffer.Data();
  std::size_t length = static_cast<std::size_t>(Size());
  if (DataType() == ftVarBytes) {
    std::uint16_t stored;
    std::memcpy(&stored, data, LengthSize);
    // A stored length beyond Size is cut, so the copy stays inside the buffer: 40 with a Size of
    // 16 gives 16 bytes.
    length = std::min<std::size_t>(stored, length);
    data += LengthSize;
  }
  return std::vector<std::uint8_t>(data, data + length);
}

void TBytesField::SetAsBytes(const std::vector<std::uint8_t>& Value) {
  TFieldBuffer buffer(static_cast<std::size_t>(DataSize()));
  const std::size_t length = std::min(Value.size(), static_cast<std::size_t>(Size()));
  std::uint8_t* data = buffer.Data();
  if (DataType() == ftVarBytes) {
    // Holds the length after the cut: 20 bytes into a Size of 16 store 16.
    const auto stored = static_cast<std::uint16_t>(length);
    std::memcpy(data, &stored, LengthSize);
    data += LengthSize;
  }
  // An empty value has no data pointer to copy from.
  if (length > 0) std::memcpy(data, Value.data(), length);
  SetData(buffer.Data());
}

void TBytesField::SetVarValue(const TVariant& Value) {
  if (Value.VarType() == (varArray | varByte)) return SetAsBytes(Value.Bytes());
  const std::string text = VarToAnsi(Value);
  SetAsBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace plat
