#pragma once
// Test failure messages that name the engine's one-byte enumerations instead of
// printing them as characters.

#include <ostream>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/foundation/types/SQLFieldType.h"

namespace qdb {

inline void PrintTo(TQDBBaseFieldType Type, std::ostream* Out) {
  *Out << GetBaseFieldTypeName(Type) << " (" << static_cast<int>(Type) << ")";
}

inline void PrintTo(TQDBCompareResult Result, std::ostream* Out) {
  static const char* const kNames[] = {"cmprEqual",     "cmprLower",     "cmprGreater",
                                       "cmprLeftNull", "cmprRightNull", "cmprBothNull"};
  *Out << (Result < 6 ? kNames[Result] : "?");
}

}  // namespace qdb
