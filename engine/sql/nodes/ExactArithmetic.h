#pragma once
// The arithmetic of expression nodes: TQDBVariant's operations, except that integers,
// day numbers and milliseconds are computed exactly and raise the platform's integer
// overflow (plat::EIntOverflow) when the result does not fit the type the operation
// works in, instead of wrapping: an INTEGER 2147483647 plus 1, BYTE 200 + 100 and
// BYTE 3 - 5 all fail. Nulls, strings, reals, logical values and the errors of other
// types are TQDBVariant's (QDBVariant.h).

#include "engine/foundation/values/QDBVariant.h"

namespace qdb {

// Left := Left + Right, Left - Right, Left * Right, Left / Right in the common type of
// the two (GetResultDataType for arithmetic). A quotient truncates toward zero; every
// fault of a division, its overflow included, is 30128 "Division error: %s".
void AddExactly(TQDBVariant& Left, const TQDBVariant& Right);
void SubtractExactly(TQDBVariant& Left, const TQDBVariant& Right);
void MultiplyExactly(TQDBVariant& Left, const TQDBVariant& Right);
void DivideExactly(TQDBVariant& Left, const TQDBVariant& Right);

// Whether Left and Right are not null and meet in a type that is worked exactly here:
// an integer type, day numbers, milliseconds or date-times.
bool IsWorkedExactly(const TQDBVariant& Left, const TQDBVariant& Right);

// Value := -Value in its own type: an unsigned value other than 0 and the lowest value
// of a signed type do not fit. Null stays null; types without a negation raise 30123.
void NegateExactly(TQDBVariant& Value);

// Value := |Value| in its own type for numbers and day numbers (the lowest value of a
// signed type does not fit); null stays null; other types raise 30123.
void AbsExactly(TQDBVariant& Value);

}  // namespace qdb
