#pragma once
// The whole content of a text or binary large object field of a record buffer, read
// through the table that holds the record. Readers that hold a record in a buffer of
// their own (a field reference bound to a cursor, the grouping operator's walk over
// its input) take a large object's value this way.

#include <cstdint>
#include <optional>
#include <string>

namespace qdb {

class TQDBCursor;
class TQDBTableData;

// The bytes of field FieldNo (a table field number) of Record, a record buffer of
// Cursor's table; none when the table gives no stream for it. What reading cached in
// Record is given back, and the cursor keeps its own current record, however the read
// ends.
std::optional<std::string> ReadLargeObjectBytes(TQDBTableData& Table, TQDBCursor& Cursor, std::uint8_t* Record,
                                 std::int32_t FieldNo);

}  // namespace qdb
