#include "engine/sql/statements/CopyVariantToField.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/data/BlobField.h"
#include "platform/data/BytesField.h"

namespace qdb {

namespace {

bool IsByteValue(const TQDBVariant& Value) {
  return Value.DataType() == bftBlob || Value.DataType() == bftBytes || Value.DataType() == bftVarBytes;
}

bool IsWideTextValue(const TQDBVariant& Value) {
  return Value.IsWideStringDataType() || Value.DataType() == bftWideClob;
}

void CopyIntoBlobField(const TQDBVariant& Value, plat::TBlobField& Field) {
  if (IsByteValue(Value)) {
    Field.SetAsBytes(Value.pData(), static_cast<std::size_t>(Value.DataSize()));
  } else if (IsWideTextValue(Value)) {
    Field.SetAsWideString(Value.AsWideString());
  } else {
    Field.SetAsString(Value.AsAnsiString());
  }
}

// Byte values keep every byte, zeros included; text goes as its bytes.
void CopyIntoBytesField(const TQDBVariant& Value, plat::TBytesField& Field) {
  if (IsByteValue(Value)) {
    const auto* data = static_cast<const std::uint8_t*>(Value.pData());
    Field.SetAsBytes(std::vector<std::uint8_t>(data, data + Value.DataSize()));
  } else {
    const std::string text = Value.AsAnsiString();
    Field.SetAsBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
  }
}

// Signed and unsigned integers of 8 to 64 bits.
bool IsWholeNumberValue(const TQDBVariant& Value) {
  return Value.DataType() >= bftSignedInt8 && Value.DataType() <= bftUnsignedInt32;
}

// The field types written straight from the value, with no dynamic type test and no
// variant between them; false for the others.
bool CopyByFieldType(const TQDBVariant& Value, plat::TField& Field) {
  switch (Field.DataType()) {
    // Read as a 64-bit value, so that the field's range check refuses a larger number
    // instead of a 32-bit read wrapping it.
    case plat::ftInteger:
    case plat::ftLargeint:
      Field.SetAsLargeInt(Value.AsInt64());
      return true;
    // A whole number reaches the narrower integer fields unchanged either way; other
    // values keep the variant's rounding.
    case plat::ftSmallint:
    case plat::ftWord:
      if (!IsWholeNumberValue(Value)) return false;
      Field.SetAsLargeInt(Value.AsInt64());
      return true;
    case plat::ftDate:
      Field.SetAsDateTime(Value.AsTDate());
      return true;
    case plat::ftTime:
      Field.SetAsDateTime(Value.AsTTime());
      return true;
    case plat::ftDateTime:
    case plat::ftTimeStamp:
      Field.SetAsDateTime(Value.AsTDateTime());
      return true;
    case plat::ftString:
      // 8-bit text as it stands: what the text variant would carry to the field.
      if (Value.DataType() != bftChar && Value.DataType() != bftVarchar) return false;
      Field.SetAsString(Value.AsAnsiString());
      return true;
    default:
      return false;
  }
}

}  // namespace

void CopyVariantToField(const TQDBVariant* Value, plat::TField& Field) {
  if (Value == nullptr) throw EQDBException(30359, "Value is Null");
  if (Value->IsNull()) {
    Field.Clear();
    return;
  }
  if (CopyByFieldType(*Value, Field)) return;
  if (auto* blob = dynamic_cast<plat::TBlobField*>(&Field)) {
    CopyIntoBlobField(*Value, *blob);
    return;
  }
  if (auto* bytes = dynamic_cast<plat::TBytesField*>(&Field)) {
    CopyIntoBytesField(*Value, *bytes);
    return;
  }
  Field.SetAsVariant(Value->AsVariant());
}

}  // namespace qdb
