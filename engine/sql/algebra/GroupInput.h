#pragma once
// TQDBGroupInput: the grouping operator's walk over its child's result table, straight
// through the table's cursor (TQDBTableRowWalk): each row's fields are read in place,
// with no copy of the row per field or per move. A group's first row is kept in a
// buffer of its own for the comparison with the rows after it; the row a group shows
// for its plain columns (its last row) is read again by its record ID once the group
// is complete, so that the walk stays on the next group's first row.
//
// Field numbers here are the table's field numbers (TableFieldNo turns an operator's
// field number into one).

#include <cstdint>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/sql/algebra/TableRowWalk.h"

namespace qdb {

class TQDBTable;
class TQDBVariant;

class TQDBGroupInput {
public:
  // Table must stay open while the walk lives. 10308 when it has no cursor.
  explicit TQDBGroupInput(TQDBTable& Table);
  ~TQDBGroupInput();
  TQDBGroupInput(const TQDBGroupInput&) = delete;
  TQDBGroupInput& operator=(const TQDBGroupInput&) = delete;

  // Move to the first or the next row in the table's current order; false at the end.
  // 10026 "Cannot retrieve record" when the table cannot deliver a row. Fields are then
  // read from the current row.
  bool First();
  bool Next();
  bool AtEnd() const { return FWalk.AtEnd(); }

  // The current row starts a group.
  void StartGroup();
  // Field FieldNo of the current row against the group's first row: nulls equal and
  // lowest, text case-sensitive, as the values' Compare decides (and raises). Equal
  // bytes answer at once for the types whose equal bytes are equal values.
  TQDBCompareResult CompareWithGroupStart(std::int32_t FieldNo);
  // Fields are read from the group's first row, or from its last row (the one before
  // the current row, or the last row at the end), or from no row (every field null).
  void ShowGroupStart();
  void ShowGroupEnd();
  void ShowNoRow();

  // Field FieldNo of the row shown, linked to the row's buffer (valid until the next
  // move); a large object is read whole. Null of bftUnknown for a null field, or with no
  // row; a large object without content is a null of its type.
  void ReadField(TQDBVariant& Value, std::int32_t FieldNo);
  // The table field behind FieldNo: itself with DirectAccess, else the visible field's.
  std::int32_t TableFieldNo(std::int32_t FieldNo, bool DirectAccess) const {
    return FWalk.TableFieldNo(FieldNo, DirectAccess);
  }

private:
  void ShowCurrent() { FShown = FWalk.AtEnd() ? nullptr : FWalk.Row(); }

  TQDBTableRowWalk FWalk;
  std::uint8_t* FGroupStart = nullptr;
  std::uint8_t* FGroupEnd = nullptr;
  // The buffer fields are read from; nullptr for no row.
  std::uint8_t* FShown = nullptr;
  TQDBPageItemID FGroupStartID;
};

}  // namespace qdb
