/*
 * Keeps a table in memory and serves it to the dataset framework through its virtual hooks. Three
 * parallel vectors hold row ids, fixed-size row bytes and BLOB values; GetRecord copies a row into
 * a record buffer, field reads and writes work on that buffer, and InternalPost copies it back.
 * BLOBs bypass the buffer: a writing stream leaves a pending value when it is destroyed, so it
 * must be freed before the post that should store it. Bookmarks carry row ids rather than
 * positions, so they stay valid when other rows are inserted or deleted.
 */
#include "tests/support/dataset/TestDataSet.h"

#include <algorithm>
#include <cstring>

#include "platform/data/DatabaseError.h"
#include "tests/support/StringStream.h"

namespace qdb::test {

using namespace plat;

namespace {

constexpr int FlagSize = 1;
constexpr int IdSize = sizeof(std::int32_t);

// Gives the bytes a value takes in its slot, without the null byte. Strings get room for a
// terminator: size 10 takes 11 bytes as ftString and 22 as ftWideString.
int ColumnDataSize(const TTestColumn& Column) {
  switch (Column.DataType) {
    case ftString: case ftFixedChar: case ftGuid: return Column.Size + 1;
    case ftWideString: return (Column.Size + 1) * 2;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: case ftCurrency: case ftDateTime: return 8;
    case ftTimeStamp: return 16;
    case ftBytes: return Column.Size;
    case ftVarBytes: return Column.Size + 2;
    default: return 0;  // BLOBs
  }
}

bool IsBlobType(TFieldType Type) {
  return Type == ftBlob || Type == ftGraphic || Type == ftMemo || Type == ftFmtMemo || Type == ftWideMemo;
}

}  // namespace

// A BLOB value being read or written; what was written becomes the column's pending
// value when the stream is freed.
class TTestBlobStream : public StringStream {
public:
  TTestBlobStream(TTestDataSet& DataSet, int Column, std::string Data, bool Writing)
      : StringStream(std::move(Data)), FDataSet(DataSet), FColumn(Column), FWriting(Writing) {
    ++FDataSet.FLiveBlobStreams;
  }
  // The value is handed over even if nothing was written: a bmWrite stream opened and freed
  // untouched leaves an empty pending value, which GetFieldData reports as null. The stream refers
  // to its dataset, so the dataset must outlive it.
  ~TTestBlobStream() override {
    if (FWriting) FDataSet.FPendingBlobs[static_cast<size_t>(FColumn)] = std::vector<std::uint8_t>(Data.begin(), Data.end());
    --FDataSet.FLiveBlobStreams;
  }
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
    // A refused write reports 0 bytes instead of throwing, so the failure shows up as a short
    // write in the caller.
    if (!FWriting || FDataSet.FailOn.count("BlobWrite")) return 0;
    return StringStream::Write(Buffer, Count);
  }

private:
  TTestDataSet& FDataSet;
  int FColumn;
  bool FWriting;
};

TTestDataSet::~TTestDataSet() {
  Logging = false;
  // Close reaches hooks that can throw, and an exception leaving a destructor ends the program, so
  // injected failures are dropped first. Closing here, not in the base destructor, lets the
  // virtual calls still reach this class's overrides.
  FailOn.clear();
  Close();
}

// Computes where each column lies in a record. For an ftInteger, an ftString of size 10 and a
// BLOB, with ExtraBytes 0, the offsets are 0, 5 and 17 and the slot sizes 4, 11 and 0. The BLOB
// still takes a null byte, so the bookmark starts at 18 and the record is 18 + 4 + 1 = 23 bytes.
void TTestDataSet::SetLayout() {
  FOffsets.clear();
  FSlotSizes.clear();
  int offset = 0;
  for (const TTestColumn& column : Columns) {
    FOffsets.push_back(offset);
    const int size = IsBlobType(column.DataType) ? 0 : ColumnDataSize(column) + ExtraBytes;
    FSlotSizes.push_back(size);
    offset += 1 + size;
  }
  FBookmarkOffset = offset;
  FRecordSize = offset + IdSize + FlagSize;
}

void TTestDataSet::StoreSlot(std::uint8_t* Record, int Column, const TTestValue& Value) const {
  const auto column = static_cast<size_t>(Column);
  std::uint8_t* slot = Record + FOffsets[column];
  // Clearing the null byte and slot first makes null the default and pads short values: "ab" in an
  // 11-byte slot is followed by nine zeros. Longer values are cut to the slot.
  std::memset(slot, 0, static_cast<size_t>(1 + FSlotSizes[column]));
  if (!Value) return;
  slot[0] = 1;
  std::memcpy(slot + 1, Value->data(), std::min(Value->size(), static_cast<size_t>(FSlotSizes[column])));
}

void TTestDataSet::InsertRow(int Row, std::int32_t Id, const std::uint8_t* Record, std::vector<TTestValue> Blobs) {
  // The three vectors must change together, since a row is found by the same index in each. Row
  // may equal RowCount(), which appends. The stored bytes stop at FBookmarkOffset, so a buffer's
  // id, flag and calculated area are left out.
  FIds.insert(FIds.begin() + Row, Id);
  const auto at = FStore.begin() + static_cast<std::ptrdiff_t>(Row) * FBookmarkOffset;
  FStore.insert(at, Record, Record + FBookmarkOffset);
  FBlobs.insert(FBlobs.begin() + Row, std::move(Blobs));
}

void TTestDataSet::AddRow(const std::vector<TTestValue>& Values) {
  // The layout is fixed once a row exists, because the stored bytes depend on it. Values needs an
  // entry for each column, null ones included.
  if (FIds.empty()) SetLayout();
  std::vector<std::uint8_t> record(static_cast<size_t>(FBookmarkOffset));
  std::vector<TTestValue> blobs(Columns.size());
  for (size_t i = 0; i < Columns.size(); ++i) {
    if (FSlotSizes[i] == 0)
      blobs[i] = Values[i];
    else
      StoreSlot(record.data(), static_cast<int>(i), Values[i]);
  }
  InsertRow(RowCount(), FNextId++, record.data(), std::move(blobs));
}

TTestValue TTestDataSet::Value(int Row, int Column) const {
  const auto column = static_cast<size_t>(Column);
  if (FSlotSizes[column] == 0) return FBlobs[static_cast<size_t>(Row)][column];
  const std::uint8_t* slot = FStore.data() + static_cast<size_t>(Row) * static_cast<size_t>(FBookmarkOffset) + FOffsets[column];
  if (slot[0] == 0) return std::nullopt;
  // The padding comes back too: "ab" stored in an ftString of size 10 returns 11 bytes.
  return std::vector<std::uint8_t>(slot + 1, slot + 1 + FSlotSizes[column]);
}

void TTestDataSet::SetValue(int Row, int Column, const TTestValue& Value) {
  // A BLOB changed here is visible to the dataset at once unless a pending value hides it, whereas
  // a slot change shows after the record is fetched again, because buffers hold copies.
  if (FSlotSizes[static_cast<size_t>(Column)] == 0)
    FBlobs[static_cast<size_t>(Row)][static_cast<size_t>(Column)] = Value;
  else
    StoreSlot(StoredRow(Row), Column, Value);
}

void TTestDataSet::DeleteRow(int Row) {
  FIds.erase(FIds.begin() + Row);
  const auto at = FStore.begin() + static_cast<std::ptrdiff_t>(Row) * FBookmarkOffset;
  FStore.erase(at, at + FBookmarkOffset);
  FBlobs.erase(FBlobs.begin() + Row);
}

void TTestDataSet::Hook(const std::string& Name) {
  // Logged before the check, so a failing hook also appears in the log.
  if (Logging) Log.push_back(Name);
  if (FailOn.count(Name)) throw Exception("Injected failure in " + Name);
}

// --- Opening -----------------------------------------------------------------

void TTestDataSet::InternalOpen() {
  Hook("InternalOpen");
  FOpen = true;
  SetBookmarkSize(IdSize);
  // Marked as outdated first, so that Update rebuilds the definitions from the present Columns.
  // Fields are then created from the definitions, and binding comes last because it needs the
  // fields.
  FieldDefs().SetUpdated(false);
  FieldDefs().Update();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  // With rows present AddRow has already set the layout. An empty table needs it here, since
  // GetRecordSize depends on it.
  if (FIds.empty()) SetLayout();
  FPendingBlobs.assign(Columns.size(), std::nullopt);
  FCursor = -1;
}

void TTestDataSet::InternalClose() {
  Hook("InternalClose");
  // Undoes the open in reverse: fields are unbound before they are destroyed. The rows stay and
  // are there at the next open.
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FOpen = false;
}

void TTestDataSet::InternalInitFieldDefs() {
  Hook("InternalInitFieldDefs");
  FieldDefs().Clear();
  for (const TTestColumn& column : Columns) FieldDefs().Add(column.Name, column.DataType, column.Size, column.Required);
}

// --- Buffers and bookmarks ---------------------------------------------------

TRecordBuffer TTestDataSet::AllocRecordBuffer() {
  // The size is part of the hook name, so an injected failure has to name it as well. The counter
  // goes up after the allocation, so a failed one is not counted as live.
  Hook("AllocRecordBuffer " + std::to_string(RecordBufferSize()));
  TRecordBuffer buffer = TDataSet::AllocRecordBuffer();
  ++FLiveBuffers;
  return buffer;
}

void TTestDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  // Logs directly instead of through Hook, so releasing a buffer cannot be made to fail.
  if (Logging) Log.push_back("FreeRecordBuffer");
  TDataSet::FreeRecordBuffer(Buffer);
  --FLiveBuffers;
}

void TTestDataSet::InternalInitRecord(TRecordBuffer Buffer) {
  // Clears the columns, null bytes included, and leaves the id, flag and calculated area alone.
  // Pending BLOBs go too, so a new record does not inherit them from an earlier edit.
  std::memset(Buffer, 0, static_cast<size_t>(FBookmarkOffset));
  FPendingBlobs.assign(Columns.size(), std::nullopt);
}

void TTestDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  std::memset(Buffer + FRecordSize, 0, static_cast<size_t>(CalcFieldsSize()));
}

void TTestDataSet::GetBookmarkData(TRecordBuffer Buffer, std::uint8_t* Data) {
  std::memcpy(Data, Buffer + FBookmarkOffset, IdSize);
}

void TTestDataSet::SetBookmarkData(TRecordBuffer Buffer, const std::uint8_t* Data) {
  std::memcpy(Buffer + FBookmarkOffset, Data, IdSize);
}

TBookmarkFlag TTestDataSet::GetBookmarkFlag(TRecordBuffer Buffer) {
  return static_cast<TBookmarkFlag>(Buffer[FBookmarkOffset + IdSize]);
}

void TTestDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  Buffer[FBookmarkOffset + IdSize] = Value;
}

std::int32_t TTestDataSet::BufferId(TRecordBuffer Buffer) const {
  std::int32_t id;
  // Copied bytewise because the id may be unaligned, for instance at offset 17 after a 4-byte and
  // an 11-byte slot.
  std::memcpy(&id, Buffer + FBookmarkOffset, IdSize);
  return id;
}

std::int32_t TTestDataSet::ActiveRowId() const { return BufferId(ActiveBuffer()); }

int TTestDataSet::RowIndex(std::int32_t Id) const {
  const auto it = std::find(FIds.begin(), FIds.end(), Id);
  return it == FIds.end() ? -1 : static_cast<int>(it - FIds.begin());
}

// --- Reading and moving ------------------------------------------------------

TGetResult TTestDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool) {
  // Reads can fail by injection but do not go through Hook, so they leave no log entry.
  if (!FailOn.empty() && FailOn.count("GetRecord")) throw Exception("Injected failure in GetRecord");
  const int count = RowCount();
  switch (GetMode) {
    case gmNext:
      if (FCursor >= count - 1) {
        // Parks the cursor past the end, so that a following gmPrior returns the last row: with 3
        // rows it goes from 2 to 3 and back to 2. The gmPrior branch mirrors this with -1.
        FCursor = count;
        return grEOF;
      }
      ++FCursor;
      break;
    case gmPrior:
      if (FCursor <= 0) {
        FCursor = -1;
        return grBOF;
      }
      --FCursor;
      break;
    case gmCurrent:
      if (FCursor < 0 || FCursor >= count) return grEOF;
      break;
  }
  std::memcpy(Buffer, StoredRow(FCursor), static_cast<size_t>(FBookmarkOffset));
  std::memcpy(Buffer + FBookmarkOffset, &FIds[static_cast<size_t>(FCursor)], IdSize);
  SetBookmarkFlag(Buffer, bfCurrent);
  // Calculated fields come last: their area is cleared to null, then computed from the column data
  // already copied into this buffer.
  ClearCalcFields(Buffer);
  GetCalcFields(Buffer);
  return grOK;
}

void TTestDataSet::InternalFirst() {
  Hook("InternalFirst");
  FCursor = -1;
}

void TTestDataSet::InternalLast() {
  Hook("InternalLast");
  FCursor = RowCount();
}

void TTestDataSet::InternalGotoBookmark(const std::uint8_t* Bookmark) {
  std::int32_t id;
  std::memcpy(&id, Bookmark, IdSize);
  Hook("InternalGotoBookmark " + std::to_string(id));
  const int index = RowIndex(id);
  // A record that is gone leaves the cursor nowhere: a current read fails.
  FCursor = index >= 0 ? index : RowCount();
}

void TTestDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
  const std::int32_t id = BufferId(Buffer);
  Hook("InternalSetToRecord " + std::to_string(id));
  const int index = RowIndex(id);
  FCursor = index >= 0 ? index : RowCount();
}

int TTestDataSet::GetRecNo() {
  if (State() == dsInsert || IsEmpty()) return -1;
  // Record numbers count from 1. A row deleted behind the dataset's back has index -1 and so gives
  // 0.
  return RowIndex(ActiveRowId()) + 1;
}

// --- Editing -----------------------------------------------------------------

std::vector<TTestValue> TTestDataSet::PostedBlobs() const {
  // Takes the pending value where there is one and the stored value otherwise, so BLOBs untouched
  // by an edit survive the post. Entries of other columns stay null.
  std::vector<TTestValue> blobs(Columns.size());
  for (size_t i = 0; i < Columns.size(); ++i)
    if (FSlotSizes[i] == 0) blobs[i] = BlobValue(static_cast<int>(i));
  return blobs;
}

void TTestDataSet::InternalPost() {
  Hook("InternalPost");
  // Runs before the store is touched, so the rows are unchanged if it raises.
  TDataSet::InternalPost();
  std::vector<TTestValue> blobs = PostedBlobs();
  if (State() == dsInsert) {
    // The new row goes before the cursor's, as an insert does.
    const int at = std::clamp(FCursor, 0, RowCount());
    // A cursor of -1 gives position 0, and one equal to RowCount() appends. Later rows shift by
    // one index but keep their ids.
    InsertRow(at, FNextId++, ActiveBuffer(), std::move(blobs));
    FCursor = at;
  } else {
    // Looked up by id, since FCursor follows the framework's reads and need not stand on the
    // edited row.
    const int index = RowIndex(ActiveRowId());
    std::memcpy(StoredRow(index), ActiveBuffer(), static_cast<size_t>(FBookmarkOffset));
    FBlobs[static_cast<size_t>(index)] = std::move(blobs);
    FCursor = index;
  }
  FPendingBlobs.assign(Columns.size(), std::nullopt);
}

void TTestDataSet::InternalCancel() {
  Hook("InternalCancel");
  // Nothing in the store needs undoing, because edits live in the record buffer and the pending
  // values until the post.
  FPendingBlobs.assign(Columns.size(), std::nullopt);
}

void TTestDataSet::InternalDelete() {
  Hook("InternalDelete " + std::to_string(ActiveRowId()));
  // FCursor is not moved, so if it stood on the deleted row it now stands on the one that
  // followed, or at the end.
  DeleteRow(RowIndex(ActiveRowId()));
}

// --- Field data --------------------------------------------------------------

TRecordBuffer TTestDataSet::StateBuffer() const {
  // Picks the buffer that field access works on. The null result for an empty dataset or an
  // unlisted state makes GetFieldData report null.
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit: case dsInsert: case dsSetKey: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    default: return nullptr;
  }
}

int TTestDataSet::FieldBufferSize(const TField* Field) const {
  // GetFieldData copies whole slots, so callers must reserve the extra bytes: an ftInteger with
  // ExtraBytes 3 needs 7.
  return Field->FieldKind() == fkData && !Field->IsBlob() ? Field->DataSize() + ExtraBytes : Field->DataSize();
}

const TTestValue& TTestDataSet::BlobValue(int Column) const {
  static const TTestValue none;
  const auto& pending = FPendingBlobs[static_cast<size_t>(Column)];
  // The outer optional tells whether the column was written during this edit; the inner one is the
  // value itself. A pending value wins over the stored one, and a new record without one gives
  // null, not the BLOB of another row.
  if (pending) return *pending;
  if (State() == dsInsert || IsEmpty()) return none;
  const int index = RowIndex(ActiveRowId());
  return index < 0 ? none : FBlobs[static_cast<size_t>(index)][static_cast<size_t>(Column)];
}

bool TTestDataSet::GetFieldData(const TField* Field, void* Buffer) {
  TRecordBuffer record = StateBuffer();
  if (!record) return false;
  if (Field->FieldKind() == fkCalculated) {
    const std::uint8_t* slot = record + FRecordSize + Field->Offset();
    if (slot[0] == 0) return false;
    if (Buffer) std::memcpy(Buffer, slot + 1, static_cast<size_t>(Field->DataSize()));
    return true;
  }
  const auto column = static_cast<size_t>(ColumnOf(Field));
  const auto size = static_cast<size_t>(FSlotSizes[column]);
  // A BLOB gets a null test only and Buffer is left untouched; its bytes come from
  // CreateBlobStream. An empty BLOB counts as null.
  if (size == 0) {
    const TTestValue& value = BlobValue(static_cast<int>(column));
    return value && !value->empty();
  }
  const std::uint8_t* slot = record + FOffsets[column];
  if (slot[0] == 0) return false;
  // A null Buffer makes the call a plain null test.
  if (Buffer) std::memcpy(Buffer, slot + 1, size);
  return true;
}

void TTestDataSet::SetFieldData(const TField* Field, void* Buffer) {
  if (!IsWriteState(State())) DatabaseError("Dataset not in edit or insert mode", this);
  TRecordBuffer record = StateBuffer();
  if (Field->FieldKind() == fkCalculated) {
    std::uint8_t* slot = record + FRecordSize + Field->Offset();
    slot[0] = Buffer != nullptr;
    if (Buffer) std::memcpy(slot + 1, Buffer, static_cast<size_t>(Field->DataSize()));
  } else {
    const auto column = static_cast<size_t>(ColumnOf(Field));
    std::uint8_t* slot = record + FOffsets[column];
    // Passing no Buffer leaves the column null with its old bytes wiped. Otherwise Buffer must
    // supply the whole slot, extra bytes included, as FieldBufferSize reports it.
    std::memset(slot, 0, static_cast<size_t>(1 + FSlotSizes[column]));
    slot[0] = Buffer != nullptr;
    if (Buffer) std::memcpy(slot + 1, Buffer, static_cast<size_t>(FSlotSizes[column]));
  }
  // Values stored while calculated fields are computed raise no change event, so computing them is
  // not announced as an edit.
  if (State() != dsCalcFields) DataEvent(deFieldChange, Field);
}

std::unique_ptr<TStream> TTestDataSet::CreateBlobStream(const TField* Field, TBlobStreamMode Mode) {
  const int column = ColumnOf(Field);
  const bool writing = Mode != TBlobStreamMode::bmRead;
  if (writing && State() != dsEdit && State() != dsInsert) DatabaseError("Dataset not in edit or insert mode", this);
  std::string data;
  // bmWrite starts empty and replaces the value. The other modes start from the current one, so a
  // read-write stream freed untouched hands the same bytes back.
  if (Mode != TBlobStreamMode::bmWrite) {
    const TTestValue& value = BlobValue(column);
    if (value) data.assign(value->begin(), value->end());
  }
  return std::make_unique<TTestBlobStream>(*this, column, std::move(data), writing);
}

}  // namespace qdb::test
