#pragma once
// The result holder of a node: kept from row to row, so that a row's value goes into the
// buffer the last row's took.

#include "engine/foundation/values/QDBVariant.h"

namespace qdb {

// Makes Value a null of Type unless it holds that type already: a typed setter then
// writes into the buffer the holder kept from the last row instead of a new one.
inline void PrepareResultHolder(TQDBVariant& Value, TQDBBaseFieldType Type) {
  if (Value.DataType() != Type) Value.Clear(Type);
}

// Value := a copy of Source, written into Value's own buffer when it has the size.
inline void CopyIntoResultHolder(TQDBVariant& Value, const TQDBVariant& Source) {
  if (!Source.IsNull())
    Value.SetData(Source.pData(), Source.DataSize(), Source.DataType(), true);
  else if (Value.DataType() == Source.DataType())
    Value.SetNull();
  else
    Value.Clear(Source.DataType());
}

}  // namespace qdb
