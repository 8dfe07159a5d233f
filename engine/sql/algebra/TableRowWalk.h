#pragma once
// TQDBTableRowWalk: a walk over an operator's result table straight through the
// table's cursor instead of the dataset's navigation: each row is read into one record
// buffer of the walk's own, where its fields are read in place, with no dataset
// buffer moved and no copy of the row per field. The walk leaves the cursor's current
// record buffer as it found it; the dataset does not follow the walk, so an operator
// that walks a table reads the table's fields through the walk only.
//
// Field numbers here are the table's field numbers (TableFieldNo turns a field number
// as an operator reads it into one).

#include <cstdint>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBCursor;
class TQDBTable;
class TQDBTableData;
class TQDBVariant;

class TQDBTableRowWalk {
public:
  // Table must stay open while the walk lives. 10308 when it has no cursor.
  explicit TQDBTableRowWalk(TQDBTable& Table);
  ~TQDBTableRowWalk();
  TQDBTableRowWalk(const TQDBTableRowWalk&) = delete;
  TQDBTableRowWalk& operator=(const TQDBTableRowWalk&) = delete;

  // Move to the first or the next row in the table's current order; false at the end.
  // 10026 "Cannot retrieve record" when the table cannot deliver a row.
  bool First();
  bool Next();
  // Back to the row RecordID, read again (10026 when it cannot be).
  void GoTo(TQDBPageItemID RecordID);
  bool AtEnd() const { return FAtEnd; }
  // The current row and its record ID; the previous row's ID (none before the first).
  std::uint8_t* Row() const { return FRow; }
  TQDBPageItemID RecordID() const { return FRecordID; }
  TQDBPageItemID PreviousRecordID() const { return FPreviousID; }

  // Field FieldNo of Record, linked to the record's bytes (valid while they stay); a
  // large object is read whole, and without content is a null of its type.
  void ReadField(TQDBVariant& Value, std::uint8_t* Record, std::int32_t FieldNo);
  // Field FieldNo of the current row copied into field DestFieldNo of Dest's current
  // record, as the cursor copies a field (the bytes where the types agree). Where they
  // agree the walk copies the bytes and the null bit itself, by offsets it finds at
  // the first copy into that field of that cursor.
  void CopyField(std::int32_t FieldNo, std::int32_t DestFieldNo, TQDBCursor& Dest);
  // Reads the record RecordID into Buffer without moving the walk.
  void ReadRecord(TQDBPageItemID RecordID, std::uint8_t* Buffer);
  // The table field behind FieldNo: itself with DirectAccess, else the visible field's.
  std::int32_t TableFieldNo(std::int32_t FieldNo, bool DirectAccess) const;
  TQDBCursor& Cursor() const { return FCursor; }

private:
  // How field FieldNo of the walked rows goes into a field of another cursor's records
  // when both store their values alike (same type and width, no large object).
  struct TByteCopy {
    const TQDBCursor* Dest = nullptr;
    std::int32_t DestVisibleNo = -1;
    std::int32_t DestFieldNo = -1;
    std::int32_t DestOffset = 0;
    std::int32_t SourceOffset = 0;
    std::int32_t Size = 0;
    bool Bytes = false;
  };

  bool Move(TQDBGetRecordMode Mode);
  // The byte copy of field FieldNo into Dest's visible field DestFieldNo, or nil when
  // the value goes through the cursor.
  const TByteCopy* ByteCopyOf(std::int32_t FieldNo, std::int32_t DestFieldNo, const TQDBCursor& Dest);

  TQDBCursor& FCursor;
  TQDBTableData& FTableData;
  std::uint8_t* FRow = nullptr;
  TQDBPageItemID FRecordID;
  TQDBPageItemID FPreviousID;
  bool FAtEnd = true;
  // Per field of the walked table, its last copy's way (CopyField).
  std::vector<TByteCopy> FByteCopies;
};

}  // namespace qdb
