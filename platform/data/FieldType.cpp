/*
 * Looks up a field type's name with the enum's ordinal as the index, so the table must follow the
 * enum's order.
 */
#include "platform/data/FieldType.h"

#include <array>

namespace plat {

const char* FieldTypeName(TFieldType Type) {
  // More names than ftSingle + 1 do not compile, but fewer would leave null pointers at the end.
  static constexpr std::array<const char*, ftSingle + 1> names = {
      "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date",
      "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle",
      "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString", "Largeint", "ADT", "Array", "Reference",
      "DataSet", "OraBlob", "OraClob", "Variant", "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd",
      "FixedWideChar", "WideMemo", "OraTimeStamp", "OraInterval", "LongWord", "Shortint", "Byte", "Extended",
      "Connection", "Params", "Stream", "TimeStampOffset", "Object", "Single"};
  // Values beyond ftSingle share the name of ftUnknown.
  return Type <= ftSingle ? names[Type] : "Unknown";
}

}  // namespace plat
