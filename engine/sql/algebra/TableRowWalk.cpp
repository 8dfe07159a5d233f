/*
 * Drives a table's cursor directly to step over its rows, and reads or copies fields out of one
 * record buffer that lives as long as the walk. First, Next and GoTo set the cursor's position and
 * then go through Move, which lends the buffer to the cursor and notes the record ID reached.
 * Between steps the walk relies on its own record ID, not on where the cursor stands. CopyField
 * keeps the offsets it has worked out per source field, so later rows need only a null bit and a
 * memcpy.
 */
#include "engine/sql/algebra/TableRowWalk.h"

#include <cstring>
#include <optional>
#include <string>

#include "engine/components/datasets/QDBCurrentRecordBufferScope.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/nodes/LargeObjectBytes.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {

// Called from the first initializer of the constructor, so a table without a cursor or table data
// raises 10308 before a record buffer is allocated.
TQDBCursor& CursorOf(TQDBTable& Table) {
  if (Table.Handle() == nullptr || Table.Handle()->GetTableData() == nullptr)
    throw EQDBException(10308, "Nil pointer occured");
  return *Table.Handle();
}

}  // namespace

// FTableData and FRow are obtained through FCursor, so FCursor must stay declared before them in
// the class.
TQDBTableRowWalk::TQDBTableRowWalk(TQDBTable& Table)
    : FCursor(CursorOf(Table)), FTableData(*FCursor.GetTableData()), FRow(FCursor.AllocateRecordBuffer()) {}

TQDBTableRowWalk::~TQDBTableRowWalk() { FCursor.FreeRecordBuffer(FRow); }

bool TQDBTableRowWalk::First() {
  FCursor.InternalFirst();
  // Clearing the ID makes Move store an empty previous ID for the first row.
  FRecordID = {};
  return Move(grmNext);
}

bool TQDBTableRowWalk::Next() {
  FCursor.FirstPosition = false;
  FCursor.LastPosition = false;
  // The step starts at the last row the walk delivered, even if the cursor was moved elsewhere in
  // between.
  FCursor.CurrentRecordID = FRecordID;
  return Move(grmNext);
}

void TQDBTableRowWalk::GoTo(TQDBPageItemID RecordID) {
  FCursor.FirstPosition = false;
  FCursor.LastPosition = false;
  FCursor.CurrentRecordID = RecordID;
  // Set before Move, which saves it as the previous ID: after GoTo, PreviousRecordID gives
  // RecordID itself and not the row that was left.
  FRecordID = RecordID;
  if (!Move(grmCurrent)) throw EQDBException(10026, "Cannot retrieve record");
}

bool TQDBTableRowWalk::Move(TQDBGetRecordMode Mode) {
  // At the end FRecordID keeps the last row. With rows A and B the steps give previous/current
  // none/A, A/B, and then B/B with a false result.
  FPreviousID = FRecordID;
  TQDBCurrentRecordBufferScope row(FCursor, FRow);
  switch (FCursor.GetRecordBuffer(Mode)) {
    case grrOK:
      FRecordID = FCursor.CurrentRecordID;
      FAtEnd = false;
      break;
    case grrBOF:
    case grrEOF: FAtEnd = true; break;
    default: throw EQDBException(10026, "Cannot retrieve record");
  }
  return !FAtEnd;
}

void TQDBTableRowWalk::ReadRecord(TQDBPageItemID RecordID, std::uint8_t* Buffer) {
  // Declared before the buffer scope and so destroyed after it, also when the read below throws.
  TQDBSavedPosition walk(FCursor);
  TQDBCurrentRecordBufferScope record(FCursor, Buffer);
  FCursor.FirstPosition = false;
  FCursor.LastPosition = false;
  FCursor.CurrentRecordID = RecordID;
  if (FCursor.GetRecordBuffer(grmCurrent) != grrOK) throw EQDBException(10026, "Cannot retrieve record");
}

void TQDBTableRowWalk::ReadField(TQDBVariant& Value, std::uint8_t* Record, std::int32_t FieldNo) {
  const TQDBFieldDef& field = FCursor.FFieldDefs.GetFieldDef(FieldNo);
  const TQDBBaseFieldType type = field.BaseFieldType();
  if (IsBlobBaseFieldType(type)) {
    // As the dataset reads it: the content whole, a null of the type without content.
    Value.Clear(type);
    if (IsFieldNull(Record, FieldNo)) return;
    const std::optional<std::string> content = ReadLargeObjectBytes(FTableData, FCursor, Record, FieldNo);
    // The content is a local string that ends with this block, so the value must not link to it as
    // the in-place read below links to Record. Empty content leaves the typed null set above.
    if (content && !content->empty())
      Value.SetData(content->data(), static_cast<std::int32_t>(content->size()), type, true);
  } else if (IsFieldNull(Record, FieldNo)) {
    Value.Clear(bftUnknown);
  } else {
    Value.SetData(Record + field.MemoryOffset(), field.MemoryDataSize(), type, false);
  }
}

void TQDBTableRowWalk::CopyField(std::int32_t FieldNo, std::int32_t DestFieldNo, TQDBCursor& Dest) {
  const TByteCopy* copy = ByteCopyOf(FieldNo, DestFieldNo, Dest);
  if (copy == nullptr) {
    // The cursor copies from its current record buffer, so the walk's row has to be put there
    // first.
    TQDBCurrentRecordBufferScope row(FCursor, FRow);
    FCursor.CopyFieldValue(FieldNo, true, DestFieldNo, Dest);
    return;
  }
  std::uint8_t* record = Dest.FCurrentRecordBuffer;
  const bool isNull = IsFieldNull(FRow, FieldNo);
  SetFieldNull(record, copy->DestFieldNo, isNull);
  // For a null only the null bit is written; the old value bytes stay in the destination.
  if (!isNull) std::memcpy(record + copy->DestOffset, FRow + copy->SourceOffset, static_cast<std::size_t>(copy->Size));
}

const TQDBTableRowWalk::TByteCopy* TQDBTableRowWalk::ByteCopyOf(std::int32_t FieldNo, std::int32_t DestFieldNo,
                                                                const TQDBCursor& Dest) {
  // A field number out of range takes the cursor's way, which raises its error.
  if (FieldNo < 0 || FieldNo >= FCursor.FFieldDefs.Count() || DestFieldNo < 0 ||
      DestFieldNo >= Dest.FVisibleFieldDefs.Count())
    return nullptr;
  // Sized once for all fields and not resized again, so the entry pointers handed out stay valid.
  if (FByteCopies.empty()) FByteCopies.resize(static_cast<std::size_t>(FCursor.FFieldDefs.Count()));
  TByteCopy& copy = FByteCopies[static_cast<std::size_t>(FieldNo)];
  // Each source field remembers one destination. Copying it by turns to two destinations works the
  // entry out again at every switch.
  if (copy.Dest != &Dest || copy.DestVisibleNo != DestFieldNo) {
    const TQDBFieldDef& source = FCursor.FFieldDefs.GetFieldDef(FieldNo);
    const std::int32_t destFieldNo = Dest.FVisibleFieldDefs.GetFieldDef(DestFieldNo).FieldNoReference();
    const TQDBFieldDef& dest = Dest.FFieldDefs.GetFieldDef(destFieldNo);
    // A field pair that cannot be copied as bytes is stored too, with Bytes false, so the types
    // are not compared again for each row.
    copy = TByteCopy{&Dest,
                     DestFieldNo,
                     destFieldNo,
                     dest.MemoryOffset(),
                     source.MemoryOffset(),
                     source.MemoryDataSize(),
                     !IsBlobBaseFieldType(source.BaseFieldType()) && source.BaseFieldType() == dest.BaseFieldType() &&
                         source.MemoryDataSize() == dest.MemoryDataSize()};
  }
  // Another type or width is converted by the cursor.
  return copy.Bytes ? &copy : nullptr;
}

std::int32_t TQDBTableRowWalk::TableFieldNo(std::int32_t FieldNo, bool DirectAccess) const {
  return DirectAccess ? FieldNo : FCursor.FVisibleFieldDefs.GetFieldDef(FieldNo).FieldNoReference();
}

}  // namespace qdb
