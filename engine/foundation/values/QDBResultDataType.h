#pragma once
// The common type of two values that meet in arithmetic or in a comparison.

#include "engine/foundation/types/QDBFieldTypes.h"

namespace qdb {

// The storage type in which two values are combined; bftUnknown when they have none.
// The decision table is not symmetric for arithmetic (the left operand is the row).
// It differs between arithmetic and comparison where a string meets a date, a time or
// a date-time: arithmetic prints the date, a comparison parses the string. For a
// comparison the result is the same whichever side each type is on, so that a
// comparison turned round gives the opposite answer, and both values convert without
// loss: where a signed 8- or 16-bit integer meets an unsigned 16- or 32-bit one it is
// bftSignedInt32 or bftSignedInt64 (-1 stays below 5), where a currency meets a
// single or a double bftCurrency, where it meets an extended bftExtended; arithmetic
// keeps the table's unsigned type and, with the currency on the left, the real.
TQDBBaseFieldType GetResultDataType(TQDBBaseFieldType Left, TQDBBaseFieldType Right, bool ForComparison);

// The declared type of the result: Left when its storage type is the common one, else
// Right when its storage type is, else the first declared type of the common storage
// type (aftUnknown when there is none).
TQDBAdvancedFieldType GetResultAdvancedFieldType(TQDBAdvancedFieldType Left, TQDBAdvancedFieldType Right,
                                                 bool ForComparison);

}  // namespace qdb
