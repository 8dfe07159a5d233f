#pragma once
// Field values in a memory record buffer: the null bitmap first (a set bit is NULL,
// bit N mod 8 of byte N div 8 for field N), then each field at its memory offset.
// Values reach callers in the dataset layer's form, which differs from the stored one
// for four declared types: a Shortint travels as a 16-bit integer, a Cardinal as a
// 64-bit integer, a Single and an Extended as a double. The field number is checked
// before any byte of the record is read or written.

#include <cstdint>

#include "engine/storage/catalog/QDBFieldDefs.h"

namespace qdb {

// False when the field is NULL (Buffer untouched); otherwise true, and the value is
// copied to Buffer unless Buffer is nil or the field is a BLOB. Raises 10003 "Nil
// pointer occured" for a nil RecordBuffer, 10000 "Invalid field number - FieldNo = %d,
// FieldCount = %d" for a number outside the fields, and 10002 "Error getting field data
// - ..." when the value cannot be converted.
bool GetFieldDataFromRecordBuffer(std::int32_t FieldNo, const TQDBFieldDefs& FieldDefs, void* Buffer,
                                  const void* RecordBuffer);

// Stores the value of Buffer, or NULL for a nil Buffer and for an empty 8-bit or wide
// string. Raises 10004 "Invalid field number - ..." for a number outside the fields and
// 10003 "Nil pointer occured" for a nil RecordBuffer.
void SetFieldDataToRecordBuffer(std::int32_t FieldNo, const TQDBFieldDefs& FieldDefs, const void* Buffer,
                                void* RecordBuffer);

// The first Count bytes are equal. Raises 10122 / 10123 "Nil pointer occured" for a nil
// Buffer1 / Buffer2.
bool BuffersEqual(const void* Buffer1, const void* Buffer2, std::int32_t Count);

}  // namespace qdb
