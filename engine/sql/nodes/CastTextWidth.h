#pragma once
// How many characters a CAST to a text type without a size keeps of a source type.

#include <cstdint>

#include "engine/foundation/types/QDBFieldTypes.h"

namespace qdb {

// The longest text of a value of SourceType: the source's own size for texts, byte
// strings and BLOBs, the longest printed number or date for the numeric and date types,
// 4096 for the memo types and 38 for a GUID. 30466 "Unsupported data type '%s'" with the
// type's name for aftUnknown.
std::int32_t CastTextWidth(TQDBAdvancedFieldType SourceType, std::int32_t SourceSize);

}  // namespace qdb
