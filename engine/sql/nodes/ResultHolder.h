#pragma once
// The result holder of a node whose result has one fixed storage type.

#include "engine/foundation/values/QDBVariant.h"

namespace qdb {

// Makes Value a null of Type unless it holds that type already: a typed setter then
// writes into the buffer the holder kept from the last row instead of a new one.
inline void PrepareResultHolder(TQDBVariant& Value, TQDBBaseFieldType Type) {
  if (Value.DataType() != Type) Value.Clear(Type);
}

}  // namespace qdb
