/*
 * Holds the parts of the cursor that need no table object: renaming fields, allocating and freeing
 * buffers, saving and restoring the position, and setting the range, SQL filter and index. Range
 * and SQL filter changes end in DisableRecordBitmap, because the record bitmap and the kept scan
 * describe the view as it was before. Range buffers and filter expressions are held as plain
 * pointers, so they must outlive their use here.
 */
#include "engine/storage/tables/QDBCursor.h"

#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBStream.h"
#include "engine/storage/catalog/QDBDefStream.h"
#include "engine/storage/expressions/QDBBaseExpression.h"
#include "engine/storage/sessions/QDBBaseSession.h"

namespace qdb {

namespace {
// Two flag bytes, four bytes of page number and two of item number: 1 + 1 + 4 + 2 = 8.
constexpr std::int32_t kPositionSize = 8;
}

TQDBCursor::TQDBCursor() = default;

TQDBCursor::~TQDBCursor() = default;

void TQDBCursor::RenameField(const std::string& FieldName, const std::string& NewFieldName) {
  // Cut first, so that the name checked is the name stored.
  const std::string newName = ToShortString(NewFieldName);
  TQDBFieldDef* field = FFieldDefs.GetFieldDefByName(FieldName);
  if (field == nullptr) throw EQDBException(30345, "Field '%s' not found", {FieldName});
  // The search covers the field being renamed too, so giving a field the name it already has also
  // raises 30346.
  if (FFieldDefs.GetFieldDefByName(newName) != nullptr)
    throw EQDBException(30346, "Cannot rename field '%s'. Field '%s' already exists", {FieldName, newName});
  field->SetName(newName);
}

void TQDBCursor::FreeRecordBuffer(std::uint8_t*& Buffer) { MemoryManager.FreeAndNillMem(Buffer); }

std::uint8_t* TQDBCursor::AllocateRecordBuffer() {
  return static_cast<std::uint8_t*>(MemoryManager.AllocMem(FRecordBufferSize));
}

std::uint8_t* TQDBCursor::AllocateKeyRecordBuffer() {
  // Zero-filled: key comparisons and stored keys read every byte of it.
  return static_cast<std::uint8_t*>(MemoryManager.AllocMem(FKeyBufferSize));
}

void TQDBCursor::InternalInitKeyBuffer(std::uint8_t* RecordBuffer) {
  // Clearing comes first, since it would wipe whatever InternalInitRecord sets. The buffer must
  // hold at least FKeyBufferSize bytes.
  std::memset(RecordBuffer, 0, FKeyBufferSize);
  InternalInitRecord(RecordBuffer, false);
}

std::uint8_t* TQDBCursor::SavePosition() const {
  auto* pos = static_cast<std::uint8_t*>(MemoryManager.GetMem(kPositionSize));
  pos[0] = FirstPosition ? 1 : 0;
  pos[1] = LastPosition ? 1 : 0;
  // The page number fills bytes 2 to 5 and the item number bytes 6 and 7, low byte first: page
  // 258, item 3 is stored as 2, 1, 0, 0, 3, 0. RestorePosition reads the same offsets, so both
  // must change together.
  PutLittleEndian(pos + 2, CurrentRecordID.PageNo);
  PutLittleEndian(pos + 6, CurrentRecordID.ItemNo);
  return pos;
}

// Brings back the two flags and the record ID only; the record buffers keep their contents. Pos
// stays allocated until FreePosition.
void TQDBCursor::RestorePosition(const std::uint8_t* Pos) {
  FirstPosition = Pos[0] != 0;
  LastPosition = Pos[1] != 0;
  CurrentRecordID.PageNo = GetLittleEndian<std::int32_t>(Pos + 2);
  CurrentRecordID.ItemNo = GetLittleEndian<std::uint16_t>(Pos + 6);
}

void TQDBCursor::FreePosition(std::uint8_t*& Pos) { MemoryManager.FreeAndNillMem(Pos); }

void TQDBCursor::DisableRecordBitmap() {
  // The bitmap object stays and is only emptied, while the cursor gives up its share of the kept
  // scan.
  if (FRecordBitmap) FRecordBitmap->Clear();
  FKeptScan.reset();
}

void TQDBCursor::ApplyRange(std::uint8_t* StartBuffer, std::uint8_t* EndBuffer, std::int32_t StartKeyFieldCount,
                            std::int32_t EndKeyFieldCount, bool StartExclusive, bool EndExclusive) {
  FRangeStartBuffer = StartBuffer;
  FRangeEndBuffer = EndBuffer;
  FRangeStartKeyFieldCount = StartKeyFieldCount;
  FRangeEndKeyFieldCount = EndKeyFieldCount;
  FRangeStartExclusive = StartExclusive;
  FRangeEndExclusive = EndExclusive;
  DisableRecordBitmap();
}

void TQDBCursor::ResetRange() {
  // Null pointers alone switch the range off, as IsRangeApplied looks at nothing else. The field
  // counts and exclusive flags keep their old values until the next ApplyRange.
  FRangeStartBuffer = nullptr;
  FRangeEndBuffer = nullptr;
  DisableRecordBitmap();
}

void TQDBCursor::SetSQLFilter(TQDBBaseExpression* FilterExpr, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  FSQLFilterExpression = FilterExpr;
  if (FilterExpr != nullptr) FilterExpr->AssignCursor(this, ParentQueryAO, ParentCursor);
  // The records the previous condition let through are no guide to the new one.
  DisableRecordBitmap();
}

void TQDBCursor::SetIndexName(const std::string& Name) {
  FIndexName = Name;
  const TQDBIndexDef* index = FIndexDefs.GetIndexDefByName(Name);
  // An unknown name still stays in FIndexName, but the ID becomes -1 and IsIndexApplied goes by
  // the ID.
  FIndexID = index != nullptr ? index->ObjectID() : -1;
}

std::int32_t TQDBCursor::SessionID() const { return FSession != nullptr ? FSession->SessionID : -1; }

bool TQDBCursor::InTransaction() const { return FSession != nullptr && FSession->InTransaction; }

}  // namespace qdb
