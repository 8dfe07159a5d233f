#pragma once
// One field of a table component's current record (the record its state reads, the
// inserted one while inserting) read, written or copied as a value through the table's
// cursor, the way the operators move values between result tables.

#include <cstdint>

namespace qdb {

class TQDBTable;
class TQDBVariant;

// DirectAccess numbers the physical fields, otherwise the visible ones. A table without
// cursor raises 10315 (read), 10316 (write) or 10500 (copy).
void ReadTableField(TQDBTable& Table, TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess);
void WriteTableField(TQDBTable& Table, TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess);
void CopyTableField(TQDBTable& Source, std::int32_t SrcFieldNo, bool DirectAccess, TQDBTable& Dest,
                    std::int32_t DestFieldNo);

}  // namespace qdb
