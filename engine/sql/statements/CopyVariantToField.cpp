#include "engine/sql/statements/CopyVariantToField.h"

#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/data/BlobField.h"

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

}  // namespace

void CopyVariantToField(const TQDBVariant* Value, plat::TField& Field) {
  if (Value == nullptr) throw EQDBException(30359, "Value is Null");
  if (Value->IsNull()) {
    Field.Clear();
    return;
  }
  if (auto* blob = dynamic_cast<plat::TBlobField*>(&Field)) {
    CopyIntoBlobField(*Value, *blob);
    return;
  }
  switch (Field.DataType()) {
    case plat::ftInteger:
      Field.SetAsInteger(Value->AsInteger());
      break;
    case plat::ftLargeint:
      Field.SetAsLargeInt(Value->AsInt64());
      break;
    case plat::ftDate:
      Field.SetAsDateTime(Value->AsTDate());
      break;
    case plat::ftTime:
      Field.SetAsDateTime(Value->AsTTime());
      break;
    case plat::ftDateTime:
    case plat::ftTimeStamp:
      Field.SetAsDateTime(Value->AsTDateTime());
      break;
    default:
      Field.SetAsVariant(Value->AsVariant());
  }
}

}  // namespace qdb
