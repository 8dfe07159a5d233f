#pragma once
// Values in new blocks of the engine memory manager, owned by the caller: a value
// converted to another storage type, or a plain value copied.

#include <string_view>

#include "engine/foundation/values/QDBValueBuffer.h"
#include "engine/foundation/values/QDBValueView.h"

namespace qdb {

// Source (its Size may be -1 when unknown) converted to TargetType by the rules and
// with the errors of TQDBConvertedValue (QDBConvertedValue.h). A result's size is that
// of its type; text includes its terminating zero.
TQDBValueBuffer ConvertValue(const TQDBValueView& Source, TQDBBaseFieldType TargetType);

// ANSI text up to its first zero byte, with one zero byte after it.
TQDBValueBuffer CopyValueToNewBuffer(std::string_view Text);
// UTF-16 text up to its first zero character, with one zero character after it.
TQDBValueBuffer CopyValueToNewBuffer(std::u16string_view Text);
// A fixed-size value: GetDataTypeSize(DataType, 0) bytes from Value.
TQDBValueBuffer CopyValueToNewBuffer(TQDBBaseFieldType DataType, const void* Value);

}  // namespace qdb
