#pragma once
// CursorTable: one open local cursor on a table, used the way the dataset layer uses
// it: a new record is initialized, its fields set (BLOBs through a writing BLOB stream)
// and posted; an edit keeps the record as it was in the edit buffer; reads go into the
// cursor's current record buffer. Rows are vectors of cells, one per table field. The
// tables may be in MEMORY, in TEMP or in a database file.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/foundation/types/QDBFieldTypes.h"

namespace qdb {
class TQDBLocalSession;
}

namespace qdb::test {

struct ColumnDescription {
  std::string Name;
  TQDBAdvancedFieldType Type;
  std::int32_t Size = 0;
  bool NotNull = false;
};

struct IndexDescription {
  std::string Name;
  std::vector<std::string> Columns;
  bool Primary = false;
  bool Unique = false;
  std::int32_t MaxIndexedSize = 0;  // 0: the whole value
};

// Null, an integer (integer and autoincrement fields) or bytes (strings and BLOBs).
using Cell = std::variant<std::monostate, std::int64_t, std::string>;
using Row = std::vector<Cell>;

// Creates (or replaces) the table with the columns, indexes and NOT NULL constraints.
void CreateTable(TQDBLocalSession& Session, const std::string& TableName, const std::vector<ColumnDescription>& Columns,
                 const std::vector<IndexDescription>& Indexes);

class CursorTable {
public:
  // Opens the table; Repairing opens a table of a file that asks for repair, to copy
  // its rows out.
  CursorTable(TQDBLocalSession& Session, const std::string& TableName, bool Repairing = false);

  TQDBLocalCursor& Cursor() { return FCursor; }

  // Inserts the row (a shorter row leaves the other fields at their defaults); the
  // cursor's result code. A refused insert is cancelled.
  std::int32_t Append(const Row& Values);
  // Edits the current record: each (field, value) pair is written; the result code of
  // the edit or the post. A refused change is cancelled.
  std::int32_t Edit(const std::vector<std::pair<std::int32_t, Cell>>& Changes);
  // Deletes the current record; the result code.
  std::int32_t Delete();

  // The order of the named index; "" for physical order.
  void UseIndex(const std::string& IndexName);
  void First() { FCursor.InternalFirst(); }
  void Last() { FCursor.InternalLast(); }
  TQDBGetRecordResult Read(TQDBGetRecordMode Mode) { return FCursor.GetRecordBuffer(Mode); }
  // The current record buffer's fields.
  Row CurrentRow();
  // Positions on the record of the active index whose first key fields hold Key, and
  // reads it; false (position kept) when there is none.
  bool SeekKey(const Row& Key, TQDBSearchCondition Condition = scEqual);

private:
  // Inserting tells a new record from one being edited, as the dataset's state does.
  void SetCell(std::int32_t FieldNo, const Cell& Value, bool Inserting);
  Cell GetCell(std::int32_t FieldNo);
  bool IsBlob(std::int32_t FieldNo) const;
  // The field numbers of the active index's columns, looked up again only when another
  // index is active, as the dataset layer's field objects hold them.
  const std::vector<std::int32_t>& KeyFieldNumbers();

  TQDBLocalCursor FCursor;
  std::int32_t FKeyIndexID = -1;
  std::string FKeyIndexName;
  std::vector<std::int32_t> FKeyFieldNumbers;
};

}  // namespace qdb::test
