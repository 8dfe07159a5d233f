#pragma once
// The comparison of two values of possibly different storage types: value
// comparisons of expressions, index keys, CHECK bounds.
//
// Nulls come first. Values of the same type (CLOBs aside) compare as they are; others
// are converted to GetResultDataType(left, right, ForComparison = true), so a string
// meeting a date is read as a date. Text compares through plat::Collator (the locale
// the original passed is gone: the collation is pinned), byte strings byte by byte
// with a shorter prefix first, reals as reals, date-times by date and then time,
// logical values false before true.
//
// Comparing two values of one numeric type, or two strings of one width of up to 256
// characters (wide ones at any address), takes no heap memory.

#include <cstdint>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/foundation/values/QDBValueView.h"

namespace qdb {

// CompareLength: how many characters of each string (bytes of each byte string) take
// part, -1 for all; a side shorter than that takes part whole. Left is the left side.
//
// 30044 "Cannot compare Incompatible DataTypes: '%s' and '%s'" when the types have no
// common type; the conversion errors 30051 and 30052 (QDBConvertedValue.h) when a side
// does not convert; 30140 "Value is Null" for a side that is not null but has no data
// (or a byte string without its size); 30047 "Unknown DataType: '%s'" for a common type
// that cannot be compared (bftBlob, bftUnknown, bftBFile); the platform's EInvalidOp for
// a real that is NaN.
TQDBCompareResult CompareValues(const TQDBValueView& Left, const TQDBValueView& Right, std::int32_t CompareLength,
                                bool CaseInsensitive);

// The order of index keys: -1 for cmprLower and cmprLeftNull, 1 for cmprGreater and
// cmprRightNull, 0 for cmprEqual and cmprBothNull.
int CompareValuesOrder(const TQDBValueView& Left, const TQDBValueView& Right, std::int32_t CompareLength,
                       bool CaseInsensitive);

}  // namespace qdb
