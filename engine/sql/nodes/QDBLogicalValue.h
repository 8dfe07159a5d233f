#pragma once
// Logical results as conditions read and write them row after row: straight from and
// into the 16-bit word of a bftLogical holder, other types through their conversion.

#include <cstdint>
#include <cstring>

#include "engine/foundation/values/QDBVariant.h"

namespace qdb {

// A non-null value read as a condition.
inline bool IsTrue(const TQDBVariant& Value) {
  if (Value.DataType() != bftLogical || Value.IsNull() || Value.DataSize() < 2) return Value.AsBoolean();
  std::uint16_t word;
  std::memcpy(&word, Value.pData(), sizeof word);
  return word != 0;
}

// Holder becomes the non-null logical Result, in the buffer it already owns.
inline void SetLogical(TQDBVariant& Holder, bool Result) {
  const std::uint16_t word = Result ? LogicalTrue : 0;
  Holder.SetData(&word, sizeof word, bftLogical, true);
}

}  // namespace qdb
