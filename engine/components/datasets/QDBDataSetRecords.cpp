// The dataset's record buffers, bookmarks, navigation and editing over its cursor.
#include <cstring>

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/errors/QDBEngineError.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

namespace {

// A record ID takes six bytes in the buffer: the page number in bytes 0 to 3, the item number in
// bytes 4 and 5. The bookmark flag is the byte right after, at offset 6.
constexpr int kDataSetRecordIDSize = 6;
// Paired with page -1 in InitRecord, this marks a record that has no place in the table yet.
constexpr std::uint16_t kNewRecordItemNo = 0xFFFF;

// Reads what SetRecordID writes, low byte first: the bytes 1 0 0 0 2 0 are page 1, item 2.
TQDBPageItemID ReadRecordID(const std::uint8_t* Bytes) {
  return {GetLittleEndian<std::int32_t>(Bytes), GetLittleEndian<std::uint16_t>(Bytes + 4)};
}

}  // namespace

// Uses FHandle without a check, so callers need an open cursor.
TQDBPageItemID TQDBDataSet::RecordIDOf(const std::uint8_t* Buffer) const {
  return ReadRecordID(Buffer + FHandle->FBookmarkOffset);
}

void TQDBDataSet::SetRecordID(std::uint8_t* Buffer, TQDBPageItemID RecordID) const {
  std::uint8_t* bytes = Buffer + FHandle->FBookmarkOffset;
  PutLittleEndian<std::int32_t>(bytes, RecordID.PageNo);
  PutLittleEndian<std::uint16_t>(bytes + 4, RecordID.ItemNo);
}

// Only sets the cursor's position; nothing is read. Whether the record exists shows at the next
// GetRecordBuffer with grmCurrent, as BookmarkValid relies on. Both end flags are cleared because
// the cursor now stands on a record.
void TQDBDataSet::GotoRecordID(TQDBPageItemID RecordID) {
  FHandle->CurrentRecordID = RecordID;
  FHandle->FirstPosition = false;
  FHandle->LastPosition = false;
}

// --- Buffers -------------------------------------------------------------------

plat::TRecordBuffer TQDBDataSet::AllocRecordBuffer() { return Cursor(10052).AllocateRecordBuffer(); }

void TQDBDataSet::FreeRecordBuffer(plat::TRecordBuffer& Buffer) {
  TQDBCursor& cursor = Cursor(10053);
  // The cells are keyed by the buffer's address. They go before the memory does, or a later buffer
  // at the same address would find the old record's strings.
  FWideStringCells.erase(Buffer);
  cursor.FreeRecordBuffer(Buffer);
}

// The bookmark area at the end of the count is the engine's own, so the size reported leaves it
// out.
int TQDBDataSet::GetRecordSize() { return Cursor(10055).FRecordSize - kBookmarkSize; }

void TQDBDataSet::InternalInitRecord(plat::TRecordBuffer Buffer) { Cursor(10054).InternalInitRecord(Buffer, true); }

void TQDBDataSet::InitRecord(plat::TRecordBuffer Buffer) {
  plat::TDataSet::InitRecord(Buffer);
  // Flag and ID are written after the base initialisation, so that it cannot overwrite them.
  SetBookmarkFlag(Buffer, plat::bfInserted);
  SetRecordID(Buffer, {-1, kNewRecordItemNo});
}

// --- Bookmarks -----------------------------------------------------------------

void TQDBDataSet::GetBookmarkData(plat::TRecordBuffer Buffer, std::uint8_t* Data) {
  std::memcpy(Data, Buffer + Cursor(10036).FBookmarkOffset, kDataSetRecordIDSize);
}

void TQDBDataSet::SetBookmarkData(plat::TRecordBuffer Buffer, const std::uint8_t* Data) {
  TQDBCursor& cursor = Cursor(10058);
  // Null data leaves the ID in the buffer as it was.
  if (Data != nullptr) std::memcpy(Buffer + cursor.FBookmarkOffset, Data, kDataSetRecordIDSize);
}

plat::TBookmarkFlag TQDBDataSet::GetBookmarkFlag(plat::TRecordBuffer Buffer) {
  const std::uint8_t flag = Buffer[Cursor(10060).FBookmarkOffset + kDataSetRecordIDSize];
  // A byte beyond the last flag is read as bfCurrent instead of being cast to a value the enum
  // lacks; 200, for instance, gives bfCurrent.
  return flag <= plat::bfInserted ? static_cast<plat::TBookmarkFlag>(flag) : plat::bfCurrent;
}

void TQDBDataSet::SetBookmarkFlag(plat::TRecordBuffer Buffer, plat::TBookmarkFlag Value) {
  Buffer[Cursor(10057).FBookmarkOffset + kDataSetRecordIDSize] = static_cast<std::uint8_t>(Value);
}

void TQDBDataSet::InternalGotoBookmark(const std::uint8_t* Bookmark) {
  Cursor(10038);
  GotoRecordID(ReadRecordID(Bookmark));
}

void TQDBDataSet::InternalSetToRecord(plat::TRecordBuffer Buffer) {
  // The ID comes first in the buffer's bookmark area, so that address can serve as a bookmark
  // itself.
  InternalGotoBookmark(Buffer + Cursor(10046).FBookmarkOffset);
}

int TQDBDataSet::CompareBookmarks(const plat::TBookmark& Bookmark1, const plat::TBookmark& Bookmark2) {
  // Empty bookmarks sort last: two of them are equal, an empty first one gives 1, an empty second
  // one gives -1. Only two filled bookmarks reach the cursor, which orders them by its own record
  // order.
  if (Bookmark1.empty() && Bookmark2.empty()) return 0;
  if (Bookmark1.empty()) return 1;
  if (Bookmark2.empty()) return -1;
  return Cursor(10063).CompareRecordsOrder(ReadRecordID(Bookmark1.data()), ReadRecordID(Bookmark2.data()));
}

// Tests a bookmark by reading its record into a scratch buffer, so the dataset's own buffers stay
// as they are.
bool TQDBDataSet::BookmarkValid(const plat::TBookmark& Bookmark) {
  // Anything shorter than six bytes cannot hold a record ID and must not be read as one.
  if (FHandle == nullptr || Bookmark.size() < kDataSetRecordIDSize) return false;
  CursorPosChanged();
  TQDBCursor& cursor = *FHandle;
  std::uint8_t* const previous = cursor.FCurrentRecordBuffer;
  std::uint8_t* scratch = cursor.AllocateRecordBuffer();
  bool valid = false;
  try {
    // Lives only inside the try block, so it ends before the scratch buffer is freed on either
    // path.
    TQDBSavedPosition saved(cursor);
    cursor.FCurrentRecordBuffer = scratch;
    GotoRecordID(ReadRecordID(Bookmark.data()));
    valid = cursor.GetRecordBuffer(grmCurrent) == grrOK;
  } catch (...) {
    // Without this the cursor would go on pointing at the scratch buffer after an exception.
    cursor.FreeRecordBuffer(scratch);
    cursor.FCurrentRecordBuffer = previous;
    throw;
  }
  cursor.FreeRecordBuffer(scratch);
  cursor.FCurrentRecordBuffer = previous;
  return valid;
}

// --- Reading and moving ----------------------------------------------------------

plat::TGetResult TQDBDataSet::GetRecord(plat::TRecordBuffer Buffer, plat::TGetMode GetMode, bool DoCheck) {
  TQDBCursor& cursor = Cursor(10041);
  // Indexed by the platform's get mode, so the order must stay current, next, prior.
  static constexpr TQDBGetRecordMode kModes[] = {grmCurrent, grmNext, grmPrior};
  // The cursor fills whichever buffer this points to, and it stays set after the return; callers
  // with a temporary buffer, such as FindRecord, put the old one back.
  cursor.FCurrentRecordBuffer = Buffer;
  switch (cursor.GetRecordBuffer(kModes[GetMode])) {
    case grrOK:
      // Stamps the buffer with the record's ID, from which GetRecNo and the bookmark methods later
      // find the record again.
      SetRecordID(Buffer, cursor.CurrentRecordID);
      SetBookmarkFlag(Buffer, plat::bfCurrent);
      // Buffers are reused, so the calculated values of the previous record are cleared before new
      // ones are computed.
      ClearCalcFields(Buffer);
      GetCalcFields(Buffer);
      return plat::grOK;
    case grrBOF: return plat::grBOF;
    case grrEOF: return plat::grEOF;
    default:
      // With DoCheck off the failure comes back as grError, which FindRecord treats as nothing
      // found.
      if (DoCheck) throw EQDBException(10026, "Cannot retrieve record");
      return plat::grError;
  }
}

void TQDBDataSet::InternalFirst() { Cursor(10044).InternalFirst(); }

void TQDBDataSet::InternalLast() { Cursor(10045).InternalLast(); }

int TQDBDataSet::GetRecordCount() {
  if (!Active()) return 0;
  return static_cast<int>(Cursor(10056).GetRecordCount());
}

int TQDBDataSet::GetRecNo() {
  // A record being inserted has no number yet, hence -1, as for a missing buffer below.
  if (State() == plat::dsInsert) return -1;
  plat::TRecordBuffer buffer = State() == plat::dsCalcFields ? CalcBuffer() : ActiveBuffer();
  TQDBCursor& cursor = Cursor(10043);
  cursor.FCurrentRecordBuffer = buffer;
  if (buffer == nullptr) return -1;
  // The cursor may stand on another record than the one shown, so it visits the buffer's record
  // just for this question.
  TQDBSavedPosition saved(cursor);
  GotoRecordID(RecordIDOf(buffer));
  return static_cast<int>(cursor.GetRecNo());
}

void TQDBDataSet::SetRecNo(int Value) {
  TQDBCursor& cursor = Cursor(10042);
  DoBeforeScroll();
  cursor.SetRecNo(Value);
  Resync(plat::rmCenter);
  DoAfterScroll();
}

bool TQDBDataSet::GetCurrentRecord(plat::TRecordBuffer Buffer) {
  // Only a buffer flagged bfCurrent holds a stored record that can be read again; an inserted one
  // does not.
  if (FHandle == nullptr || IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != plat::bfCurrent) return false;
  // Puts the cursor on the active record, since grmCurrent reads wherever the cursor stands.
  UpdateCursorPos();
  std::uint8_t* const previous = FHandle->FCurrentRecordBuffer;
  FHandle->FCurrentRecordBuffer = Buffer;
  bool found = false;
  try {
    found = FHandle->GetRecordBuffer(grmCurrent) == grrOK;
  } catch (...) {
    FHandle->FCurrentRecordBuffer = previous;
    throw;
  }
  FHandle->FCurrentRecordBuffer = previous;
  return found;
}

// --- Editing ---------------------------------------------------------------------

void TQDBDataSet::CheckCursorError() const { CheckEngineError(FHandle->FErrorCode, FHandle->FErrorMessage); }

void TQDBDataSet::FreeEditBuffer() {
  if (FEditRecordBuffer == nullptr) return;
  // InternalPost lends this buffer to the cursor, so the cursor's pointer is cleared before the
  // memory goes.
  if (FHandle != nullptr && FHandle->FEditRecordBuffer == FEditRecordBuffer) FHandle->FEditRecordBuffer = nullptr;
  MemoryManager.FreeAndNillMem(FEditRecordBuffer);
}

void TQDBDataSet::InternalInsert() {
  // Read-only is passed over silently here and in InternalEdit; InternalPost, InternalAddRecord
  // and InternalDelete throw instead.
  if (!FReadOnly) Cursor(10064).InternalInsert();
}

void TQDBDataSet::InternalEdit() {
  if (FReadOnly) return;
  TQDBCursor& cursor = Cursor(10065);
  if (ActiveBuffer() == nullptr) throw EQDBException(10067, "Nil pointer occured");
  // A copy left from an earlier edit would leak when the pointer is overwritten.
  FreeEditBuffer();
  FEditRecordBuffer = cursor.AllocateRecordBuffer();
  // Copies the full record, bookmark area included, as it is before the first change; dsOldValue
  // reads from it.
  std::memcpy(FEditRecordBuffer, ActiveBuffer(), static_cast<std::size_t>(cursor.FRecordSize));
  cursor.FCurrentRecordBuffer = ActiveBuffer();
  cursor.InternalEdit();
  // CheckCursorError throws on a nonzero code, so the copy for an edit that never began is
  // released first.
  if (cursor.FErrorCode != 0) FreeEditBuffer();
  CheckCursorError();
}

void TQDBDataSet::InternalCancel() {
  TQDBCursor& cursor = Cursor(10066);
  FreeEditBuffer();
  cursor.FCurrentRecordBuffer = GetStateRecordBuffer();
  // The state still tells an insert from an edit at this point, and the cursor needs to know which
  // one it is undoing.
  cursor.InternalCancel(State() == plat::dsInsert);
  CheckCursorError();
}

void TQDBDataSet::InternalPost() {
  plat::TDataSet::InternalPost();
  TQDBCursor& cursor = Cursor(10048);
  if (!Active()) throw EQDBException(10029, "Dataset is not opened");
  if (State() != plat::dsEdit && State() != plat::dsInsert)
    throw EQDBException(10030, "Dataset is not in insert or edit mode");
  if (FReadOnly) throw EQDBException(10032, "Dataset is in read only mode");
  const bool editing = State() == plat::dsEdit;
  cursor.FCurrentRecordBuffer = GetStateRecordBuffer();
  // Gives the cursor the record as it was before editing, next to the changed one in
  // FCurrentRecordBuffer.
  if (editing) cursor.FEditRecordBuffer = FEditRecordBuffer;
  // The argument is true for an insert and false for an edit.
  cursor.InternalPost(!editing);
  // A refused change keeps the record as editing began, for a retry or a cancel.
  if (editing && cursor.FErrorCode == 0) FreeEditBuffer();
  CheckCursorError();
}

// Posts the given buffer as an insert, hence the fixed true below. The unnamed flag has no effect.
void TQDBDataSet::InternalAddRecord(plat::TRecordBuffer Buffer, bool) {
  TQDBCursor& cursor = Cursor(10078);
  if (!Active()) throw EQDBException(10075, "Dataset is not opened");
  if (State() != plat::dsInsert) throw EQDBException(10076, "Dataset is not in insert or edit mode");
  if (FReadOnly) throw EQDBException(10077, "Dataset is in read only mode");
  cursor.FCurrentRecordBuffer = Buffer;
  cursor.InternalPost(true);
  CheckCursorError();
}

void TQDBDataSet::InternalDelete() {
  TQDBCursor& cursor = Cursor(10070);
  if (!Active()) throw EQDBException(10068, "Dataset is not opened");
  if (FReadOnly) throw EQDBException(10069, "Dataset is in read only mode");
  if (ActiveBuffer() == nullptr) throw EQDBException(10071, "Nil pointer occured");
  cursor.FCurrentRecordBuffer = ActiveBuffer();
  cursor.InternalDelete();
  // The cursor reports failure by its error code, which becomes an exception only here; a call
  // without this check would lose the error.
  CheckCursorError();
}

}  // namespace qdb
