#include "engine/foundation/types/SQLFieldType.h"

#include <string>

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

using namespace plat;  // the ft... field types

const std::array<TSQLFieldType, 62> SQLFieldTypes = {{
    {"CHAR", aftChar, bftChar, ftFixedChar},
    {"FIXEDCHAR", aftChar, bftChar, ftFixedChar},
    {"STRING", aftString, bftVarchar, ftString},
    {"VARCHAR", aftString, bftVarchar, ftString},
    {"VARCHAR2", aftString, bftVarchar, ftString},
    {"WIDECHAR", aftWideChar, bftWideChar, ftWideString},
    {"FIXEDWIDECHAR", aftWideChar, bftWideChar, ftWideString},
    {"WIDESTRING", aftWideString, bftWideVarchar, ftWideString},
    {"WIDEVARCHAR", aftWideString, bftWideVarchar, ftWideString},
    {"SMALLINT", aftSmallint, bftSignedInt16, ftSmallint},
    {"SIGNEDINT16", aftSmallint, bftSignedInt16, ftSmallint},
    {"SHORTINT", aftShortint, bftSignedInt8, ftSmallint},
    {"SIGNEDINT8", aftShortint, bftSignedInt8, ftSmallint},
    {"INTEGER", aftInteger, bftSignedInt32, ftInteger},
    {"SIGNEDINT32", aftInteger, bftSignedInt32, ftInteger},
    {"LARGEINT", aftLargeint, bftSignedInt64, ftLargeint},
    {"INT64", aftLargeint, bftSignedInt64, ftLargeint},
    {"SIGNEDINT64", aftLargeint, bftSignedInt64, ftLargeint},
    {"WORD", aftWord, bftUnsignedInt16, ftWord},
    {"UNSIGNEDINT16", aftWord, bftUnsignedInt16, ftWord},
    {"BYTE", aftByte, bftUnsignedInt8, ftWord},
    {"UNSIGNEDINT8", aftByte, bftUnsignedInt8, ftWord},
    {"CARDINAL", aftCardinal, bftUnsignedInt32, ftLargeint},
    {"UNSIGNEDINT32", aftCardinal, bftUnsignedInt32, ftLargeint},
    {"AUTOINC", aftAutoInc, bftSignedInt32, ftAutoInc},
    {"AUTOINCSHORTINT", aftAutoIncShortint, bftSignedInt8, ftAutoInc},
    {"AUTOINCSMALLINT", aftAutoIncSmallint, bftSignedInt16, ftAutoInc},
    {"AUTOINCINTEGER", aftAutoIncInteger, bftSignedInt32, ftAutoInc},
    {"AUTOINCLARGEINT", aftAutoIncLargeint, bftSignedInt64, ftLargeint},
    {"AUTOINCBYTE", aftAutoIncByte, bftUnsignedInt8, ftAutoInc},
    {"AUTOINCWORD", aftAutoIncWord, bftUnsignedInt16, ftAutoInc},
    {"AUTOINCCARDINAL", aftAutoIncCardinal, bftUnsignedInt32, ftAutoInc},
    {"FLOAT", aftDouble, bftDouble, ftFloat},
    {"FLOAT", aftDouble, bftDouble, ftBCD},
    {"SINGLE", aftSingle, bftSingle, ftFloat},
    {"DOUBLE", aftDouble, bftDouble, ftFloat},
    {"EXTENDED", aftExtended, bftExtended, ftFloat},
    {"LOGICAL", aftBoolean, bftLogical, ftBoolean},
    {"BOOLEAN", aftBoolean, bftLogical, ftBoolean},
    {"BOOL", aftBoolean, bftLogical, ftBoolean},
    {"BIT", aftBoolean, bftLogical, ftBoolean},
    {"CURRENCY", aftCurrency, bftCurrency, ftCurrency},
    {"MONEY", aftCurrency, bftCurrency, ftCurrency},
    {"DATE", aftDate, bftDate, ftDate},
    {"TIME", aftTime, bftTime, ftTime},
    {"DATETIME", aftDateTime, bftDateTime, ftDateTime},
    {"TIMESTAMP", aftTimeStamp, bftDateTime, ftTimeStamp},
    {"BYTES", aftBytes, bftBytes, ftBytes},
    {"VARBYTES", aftVarBytes, bftVarBytes, ftVarBytes},
    {"BLOB", aftBlob, bftBlob, ftBlob},
    {"BLOB", aftBlob, bftBlob, ftParadoxOle},
    {"BLOB", aftBlob, bftBlob, ftTypedBinary},
    {"BLOB", aftBlob, bftBlob, ftDBaseOle},
    {"BLOB", aftBlob, bftBlob, ftOraBlob},
    {"BLOB", aftBlob, bftBlob, ftOraClob},
    {"GRAPHIC", aftGraphic, bftBlob, ftGraphic},
    {"MEMO", aftMemo, bftClob, ftMemo},
    {"CLOB", aftMemo, bftClob, ftMemo},
    {"FORMATTEDMEMO", aftFormattedMemo, bftClob, ftFmtMemo},
    {"WIDEMEMO", aftWideMemo, bftWideClob, ftWideMemo},
    {"WIDECLOB", aftWideMemo, bftWideClob, ftWideMemo},
    {"GUID", aftGuid, bftChar, ftGuid},
}};

namespace {

constexpr std::string_view kUnknownName = "Unknown";

// The first row whose column (picked by Field) holds Value; null when none does.
template <class Value>
const TSQLFieldType* FirstRow(Value TSQLFieldType::*Field, Value value) {
  for (const TSQLFieldType& row : SQLFieldTypes)
    if (row.*Field == value) return &row;
  return nullptr;
}

}  // namespace

TQDBBaseFieldType AdvancedToBaseFieldType(TQDBAdvancedFieldType DataType) {
  const TSQLFieldType* row = FirstRow(&TSQLFieldType::AdvancedFieldType, DataType);
  return row ? row->BaseFieldType : bftUnknown;
}

TQDBAdvancedFieldType BaseToAdvancedFieldType(TQDBBaseFieldType DataType) {
  const TSQLFieldType* row = FirstRow(&TSQLFieldType::BaseFieldType, DataType);
  return row ? row->AdvancedFieldType : aftUnknown;
}

TFieldType AdvancedToFieldType(TQDBAdvancedFieldType DataType) {
  const TSQLFieldType* row = FirstRow(&TSQLFieldType::AdvancedFieldType, DataType);
  return row ? row->FieldType : ftUnknown;
}

TQDBAdvancedFieldType FieldTypeToAdvancedFieldType(TFieldType FieldType) {
  const TSQLFieldType* row = FirstRow(&TSQLFieldType::FieldType, FieldType);
  if (!row) throw EQDBException(30289, "Unknown DataType: '%s'", {std::to_string(FieldType)});
  return row->AdvancedFieldType;
}

std::string_view GetAdvancedFieldTypeName(TQDBAdvancedFieldType DataType) {
  const TSQLFieldType* row = FirstRow(&TSQLFieldType::AdvancedFieldType, DataType);
  return row ? row->SqlName : kUnknownName;
}

std::string_view GetBaseFieldTypeName(TQDBBaseFieldType DataType) {
  const TSQLFieldType* row = FirstRow(&TSQLFieldType::BaseFieldType, DataType);
  return row ? row->SqlName : kUnknownName;
}

}  // namespace qdb
