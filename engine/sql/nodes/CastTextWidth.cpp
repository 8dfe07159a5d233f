/*
 * Gives the text length a CAST needs when the statement names no size, chosen by source type alone
 * except where the source carries a size of its own.
 */
#include "engine/sql/nodes/CastTextWidth.h"

#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"

namespace qdb {

std::int32_t CastTextWidth(TQDBAdvancedFieldType SourceType, std::int32_t SourceSize) {
  switch (SourceType) {
    case aftChar:
    case aftString:
    case aftWideChar:
    case aftWideString:
    case aftBytes:
    case aftVarBytes:
    case aftBlob:
    case aftGraphic: return SourceSize;
    // Signed widths count the minus sign: -128 takes 4 characters, -32768 takes 6 and -2147483648
    // takes 11.
    case aftShortint:
    case aftAutoIncShortint: return 4;
    case aftSmallint:
    case aftAutoIncSmallint: return 6;
    case aftInteger:
    case aftAutoInc:
    case aftAutoIncInteger: return 11;
    case aftLargeint:
    case aftAutoIncLargeint: return 20;
    // Unsigned types need no sign, so 255 takes 3, 65535 takes 5 and 4294967295 takes 10.
    case aftByte:
    case aftAutoIncByte: return 3;
    case aftWord:
    case aftAutoIncWord: return 5;
    case aftCardinal:
    case aftAutoIncCardinal: return 10;
    case aftSingle:
    case aftDouble:
    case aftExtended: return 26;
    case aftBoolean: return 5;
    case aftCurrency: return 21;
    case aftDate:
    case aftTime:
    case aftDateTime:
    case aftTimeStamp: return 26;
    case aftMemo:
    case aftFormattedMemo:
    case aftWideMemo: return 4096;
    case aftGuid: return 38;
    // Leaves the switch to reach the raise below.
    case aftUnknown: break;
  }
  throw EQDBException(30466, "Unsupported data type '%s'", {std::string(GetAdvancedFieldTypeName(SourceType))});
}

}  // namespace qdb
