#pragma once
// The field types of the dataset framework. The ordinal numbers are those of the
// original platform: the engine's messages show them ("Unknown DataType: '51'" for
// ftSingle), so the order must not change.

#include <cstdint>

namespace plat {

enum TFieldType : std::uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
  ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle,
  ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference,
  ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd,
  ftFixedWideChar, ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended,
  ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle,
};

// The type's name as the framework shows it in messages ("Integer", "WideString").
const char* FieldTypeName(TFieldType Type);

}  // namespace plat
