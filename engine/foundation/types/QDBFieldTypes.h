#pragma once
// The engine's value types. A storage type (TQDBBaseFieldType) says how a value lies
// in a buffer; a declared type (TQDBAdvancedFieldType) is what a column is declared
// as, finer than its storage type (an autoincrement integer, a GUID). The ordinals are
// stored in database files. The table that ties both to SQL names and to the dataset
// framework's field types is in SQLFieldType.h.

#include <cstdint>

namespace qdb {

enum TQDBBaseFieldType : std::uint8_t {
  bftUnknown,
  bftChar,         // ANSI characters and a terminating zero byte
  bftWideChar,     // UTF-16 characters and a terminating zero character
  bftVarchar,      // as bftChar
  bftWideVarchar,  // as bftWideChar
  bftSignedInt8,
  bftSignedInt16,
  bftSignedInt32,
  bftSignedInt64,
  bftUnsignedInt8,
  bftUnsignedInt16,
  bftUnsignedInt32,
  bftSingle,
  bftDouble,
  bftExtended,     // x87 80-bit extended real
  bftDate,         // signed 32-bit day number (TQDBDateTime.Date)
  bftTime,         // signed 32-bit milliseconds since midnight
  bftDateTime,     // TQDBDateTime
  bftBlob,         // raw bytes
  bftClob,         // ANSI text
  bftWideClob,     // UTF-16 text
  bftLogical,      // 16-bit Boolean: 0 is false; true is written as 0xFFFF
  bftCurrency,     // IEEE double, not a scaled integer
  bftBytes,
  bftVarBytes,
  bftBFile,        // no value
};

constexpr int BaseFieldTypeCount = 26;

enum TQDBAdvancedFieldType : std::uint8_t {
  aftUnknown,
  aftChar,
  aftString,
  aftWideChar,
  aftWideString,
  aftShortint,
  aftSmallint,
  aftInteger,
  aftLargeint,
  aftByte,
  aftWord,
  aftCardinal,
  aftAutoInc,
  aftAutoIncShortint,
  aftAutoIncSmallint,
  aftAutoIncInteger,
  aftAutoIncLargeint,
  aftAutoIncByte,
  aftAutoIncWord,
  aftAutoIncCardinal,
  aftSingle,
  aftDouble,
  aftExtended,
  aftBoolean,
  aftCurrency,
  aftDate,
  aftTime,
  aftDateTime,
  aftTimeStamp,
  aftBytes,
  aftVarBytes,
  aftBlob,
  aftGraphic,
  aftMemo,
  aftFormattedMemo,
  aftWideMemo,
  aftGuid,
};

constexpr int AdvancedFieldTypeCount = 37;

// The bytes a value of DataType takes in a record buffer. Size is the declared length
// of strings (characters) and byte strings (bytes); a BLOB type gives the size of its
// reference (10), not of its data. Raises 30050 "Unknown DataType: '%s'" for
// bftUnknown, bftBFile and values outside the type, and the platform's integer
// overflow when the length does not fit.
std::int32_t GetDataTypeSize(TQDBBaseFieldType DataType, std::int32_t Size);

bool IsStringBaseFieldType(TQDBBaseFieldType DataType);
bool IsWideStringBaseFieldType(TQDBBaseFieldType DataType);
bool IsNumericBaseFieldType(TQDBBaseFieldType DataType);   // integers, reals, currency
bool IsDateTimeBaseFieldType(TQDBBaseFieldType DataType);
bool IsBlobBaseFieldType(TQDBBaseFieldType DataType);

bool IsStringAdvancedFieldType(TQDBAdvancedFieldType DataType);  // aftGuid included
bool IsWideStringAdvancedFieldType(TQDBAdvancedFieldType DataType);
bool IsTextAdvancedFieldType(TQDBAdvancedFieldType DataType);  // strings and memos
bool IsBytesAdvancedFieldType(TQDBAdvancedFieldType DataType);
bool IsAutoincAdvancedFieldType(TQDBAdvancedFieldType DataType);
bool IsBlobAdvancedFieldType(TQDBAdvancedFieldType DataType);
bool IsNumericAdvancedFieldType(TQDBAdvancedFieldType DataType);   // by its storage type
bool IsDateTimeAdvancedFieldType(TQDBAdvancedFieldType DataType);  // by its storage type
// The types that take a declared size (not aftGuid).
bool IsSizedAdvancedFieldType(TQDBAdvancedFieldType DataType);
// The types CAST may produce and set operations may compare: aftChar to aftTimeStamp
// and the memo types; not byte strings, BLOBs, pictures or GUIDs.
bool IsScalarAdvancedFieldType(TQDBAdvancedFieldType DataType);

}  // namespace qdb
