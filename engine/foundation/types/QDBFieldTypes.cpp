/*
 * Answers questions about the engine's value types: how many bytes a storage type takes in a
 * record, and which family a storage or declared type belongs to. The functions keep no state.
 * Several tests compare ordinal ranges, so they depend on the order of the enumerators in the
 * header. The numeric and date-time tests for declared types first map to the storage type and
 * then reuse the test for that.
 */
#include "engine/foundation/types/QDBFieldTypes.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "platform/rtl/Exception.h"

namespace qdb {

namespace {

// Checks before the sum is used, since signed overflow is undefined in C++. A negative Size is not
// rejected here.
std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) throw plat::EIntOverflow();
  return sum;
}

std::int32_t CheckedDouble(std::int32_t a) {
  std::int32_t product;
  if (__builtin_mul_overflow(a, 2, &product)) throw plat::EIntOverflow();
  return product;
}

}  // namespace

// A declared length of 10 takes 11 bytes as bftChar and 22 as bftWideChar. Size is ignored for the
// other types.
std::int32_t GetDataTypeSize(TQDBBaseFieldType DataType, std::int32_t Size) {
  switch (DataType) {
    case bftChar:
    case bftVarchar:
    case bftBytes:
    // Byte strings also take one byte more than their declared length.
    case bftVarBytes: return CheckedAdd(Size, 1);
    case bftWideChar:
    // The terminator is added before doubling, so it too gets two bytes.
    case bftWideVarchar: return CheckedDouble(CheckedAdd(Size, 1));
    case bftSignedInt8:
    case bftUnsignedInt8: return 1;
    case bftSignedInt16:
    case bftUnsignedInt16:
    case bftLogical: return 2;
    case bftSignedInt32:
    case bftUnsignedInt32:
    case bftSingle:
    case bftDate:
    case bftTime: return 4;
    case bftSignedInt64:
    case bftDouble:
    case bftDateTime:
    case bftCurrency: return 8;
    case bftExtended:
    case bftBlob:
    case bftClob:
    case bftWideClob: return 10;
    case bftUnknown:
    case bftBFile: break;
  }
  // The switch has no default, so values outside the enumeration arrive here as well as the two
  // cases that break.
  throw EQDBException(30050, "Unknown DataType: '%s'", {GetBaseFieldTypeName(DataType)});
}

bool IsStringBaseFieldType(TQDBBaseFieldType DataType) {
  return DataType == bftChar || DataType == bftWideChar || DataType == bftVarchar || DataType == bftWideVarchar;
}

bool IsWideStringBaseFieldType(TQDBBaseFieldType DataType) {
  return DataType == bftWideChar || DataType == bftWideVarchar;
}

bool IsNumericBaseFieldType(TQDBBaseFieldType DataType) {
  // bftCurrency is named separately because its ordinal lies beyond the date, BLOB and logical
  // types. A numeric type added outside the range must be named here too.
  return (DataType >= bftSignedInt8 && DataType <= bftExtended) || DataType == bftCurrency;
}

bool IsDateTimeBaseFieldType(TQDBBaseFieldType DataType) {
  return DataType == bftDate || DataType == bftTime || DataType == bftDateTime;
}

bool IsBlobBaseFieldType(TQDBBaseFieldType DataType) {
  return DataType == bftBlob || DataType == bftClob || DataType == bftWideClob;
}

bool IsStringAdvancedFieldType(TQDBAdvancedFieldType DataType) {
  // aftGuid stands at the end of the enumeration, away from the other string types.
  return (DataType >= aftChar && DataType <= aftWideString) || DataType == aftGuid;
}

bool IsTextAdvancedFieldType(TQDBAdvancedFieldType DataType) {
  return IsStringAdvancedFieldType(DataType) || DataType == aftMemo || DataType == aftFormattedMemo ||
         DataType == aftWideMemo;
}

bool IsWideStringAdvancedFieldType(TQDBAdvancedFieldType DataType) {
  return DataType == aftWideChar || DataType == aftWideString;
}

bool IsBytesAdvancedFieldType(TQDBAdvancedFieldType DataType) {
  return DataType == aftBytes || DataType == aftVarBytes;
}

bool IsAutoincAdvancedFieldType(TQDBAdvancedFieldType DataType) {
  // The range holds aftAutoInc itself and its seven sized variants.
  return DataType >= aftAutoInc && DataType <= aftAutoIncCardinal;
}

bool IsBlobAdvancedFieldType(TQDBAdvancedFieldType DataType) {
  // The memo types count as BLOBs here and as text in IsTextAdvancedFieldType, so the two tests do
  // not exclude each other.
  return DataType == aftBlob || DataType == aftGraphic || DataType == aftMemo || DataType == aftFormattedMemo ||
         DataType == aftWideMemo;
}

bool IsNumericAdvancedFieldType(TQDBAdvancedFieldType DataType) {
  return IsNumericBaseFieldType(AdvancedToBaseFieldType(DataType));
}

bool IsDateTimeAdvancedFieldType(TQDBAdvancedFieldType DataType) {
  return IsDateTimeBaseFieldType(AdvancedToBaseFieldType(DataType));
}

bool IsSizedAdvancedFieldType(TQDBAdvancedFieldType DataType) {
  // Uses the character range directly, as IsStringAdvancedFieldType would let aftGuid in.
  return (DataType >= aftChar && DataType <= aftWideString) || IsBytesAdvancedFieldType(DataType);
}

bool IsScalarAdvancedFieldType(TQDBAdvancedFieldType DataType) {
  // The range also takes in the autoincrement types and aftBoolean.
  return (DataType >= aftChar && DataType <= aftTimeStamp) || DataType == aftMemo || DataType == aftFormattedMemo ||
         DataType == aftWideMemo;
}

}  // namespace qdb
