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
  ~TTestBlobStream() override {
    if (FWriting) FDataSet.FPendingBlobs[static_cast<size_t>(FColumn)] = std::vector<std::uint8_t>(Data.begin(), Data.end());
    --FDataSet.FLiveBlobStreams;
  }
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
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
  FailOn.clear();
  Close();
}

void TTestDataSet::AddRow(std::vector<TTestValue> Values) { Rows.push_back({FNextId++, std::move(Values)}); }

void TTestDataSet::Hook(const std::string& Name) {
  if (Logging) Log.push_back(Name);
  if (FailOn.count(Name)) throw Exception("Injected failure in " + Name);
}

// --- Opening -----------------------------------------------------------------

void TTestDataSet::InternalOpen() {
  Hook("InternalOpen");
  FOpen = true;
  SetBookmarkSize(IdSize);
  FieldDefs().SetUpdated(false);
  FieldDefs().Update();
  if (DefaultFields()) CreateFields();
  BindFields(true);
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
  FPendingBlobs.assign(Columns.size(), std::nullopt);
  FCursor = -1;
}

void TTestDataSet::InternalClose() {
  Hook("InternalClose");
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
  Hook("AllocRecordBuffer " + std::to_string(RecordBufferSize()));
  TRecordBuffer buffer = TDataSet::AllocRecordBuffer();
  ++FLiveBuffers;
  return buffer;
}

void TTestDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (Logging) Log.push_back("FreeRecordBuffer");
  TDataSet::FreeRecordBuffer(Buffer);
  --FLiveBuffers;
}

void TTestDataSet::InternalInitRecord(TRecordBuffer Buffer) {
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
  std::memcpy(&id, Buffer + FBookmarkOffset, IdSize);
  return id;
}

std::int32_t TTestDataSet::ActiveRowId() const { return BufferId(ActiveBuffer()); }

int TTestDataSet::RowIndex(std::int32_t Id) const {
  for (size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i].Id == Id) return static_cast<int>(i);
  return -1;
}

// --- Reading and moving ------------------------------------------------------

TGetResult TTestDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool) {
  if (FailOn.count("GetRecord")) throw Exception("Injected failure in GetRecord");
  const int count = static_cast<int>(Rows.size());
  switch (GetMode) {
    case gmNext:
      if (FCursor >= count - 1) {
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
  const TTestRow& row = Rows[static_cast<size_t>(FCursor)];
  for (size_t i = 0; i < Columns.size(); ++i) {
    std::uint8_t* slot = Buffer + FOffsets[i];
    std::memset(slot, 0, static_cast<size_t>(1 + FSlotSizes[i]));
    const TTestValue& value = row.Values[i];
    if (!value || FSlotSizes[i] == 0) continue;
    slot[0] = 1;
    std::memcpy(slot + 1, value->data(), std::min(value->size(), static_cast<size_t>(FSlotSizes[i])));
  }
  std::memcpy(Buffer + FBookmarkOffset, &row.Id, IdSize);
  SetBookmarkFlag(Buffer, bfCurrent);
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
  FCursor = static_cast<int>(Rows.size());
}

void TTestDataSet::InternalGotoBookmark(const std::uint8_t* Bookmark) {
  std::int32_t id;
  std::memcpy(&id, Bookmark, IdSize);
  Hook("InternalGotoBookmark " + std::to_string(id));
  const int index = RowIndex(id);
  // A record that is gone leaves the cursor nowhere: a current read fails.
  FCursor = index >= 0 ? index : static_cast<int>(Rows.size());
}

void TTestDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
  const std::int32_t id = BufferId(Buffer);
  Hook("InternalSetToRecord " + std::to_string(id));
  const int index = RowIndex(id);
  FCursor = index >= 0 ? index : static_cast<int>(Rows.size());
}

int TTestDataSet::GetRecNo() {
  if (State() == dsInsert || IsEmpty()) return -1;
  return RowIndex(ActiveRowId()) + 1;
}

// --- Editing -----------------------------------------------------------------

std::vector<TTestValue> TTestDataSet::ValuesOf(TRecordBuffer Buffer) const {
  std::vector<TTestValue> values;
  for (size_t i = 0; i < Columns.size(); ++i) {
    if (FSlotSizes[i] == 0) {
      values.push_back(BlobValue(static_cast<int>(i)));
      continue;
    }
    const std::uint8_t* slot = Buffer + FOffsets[i];
    if (slot[0] == 0)
      values.push_back(std::nullopt);
    else
      values.push_back(std::vector<std::uint8_t>(slot + 1, slot + 1 + FSlotSizes[i]));
  }
  return values;
}

void TTestDataSet::InternalPost() {
  Hook("InternalPost");
  TDataSet::InternalPost();
  std::vector<TTestValue> values = ValuesOf(ActiveBuffer());
  if (State() == dsInsert) {
    // The new row goes before the cursor's, as an insert does.
    const int at = std::clamp(FCursor, 0, static_cast<int>(Rows.size()));
    Rows.insert(Rows.begin() + at, TTestRow{FNextId++, std::move(values)});
    FCursor = at;
  } else {
    const int index = RowIndex(ActiveRowId());
    Rows[static_cast<size_t>(index)].Values = std::move(values);
    FCursor = index;
  }
  FPendingBlobs.assign(Columns.size(), std::nullopt);
}

void TTestDataSet::InternalCancel() {
  Hook("InternalCancel");
  FPendingBlobs.assign(Columns.size(), std::nullopt);
}

void TTestDataSet::InternalDelete() {
  Hook("InternalDelete " + std::to_string(ActiveRowId()));
  Rows.erase(Rows.begin() + RowIndex(ActiveRowId()));
}

// --- Field data --------------------------------------------------------------

TRecordBuffer TTestDataSet::StateBuffer() const {
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit: case dsInsert: case dsSetKey: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    default: return nullptr;
  }
}

int TTestDataSet::FieldBufferSize(const TField* Field) const {
  return Field->FieldKind() == fkData && !Field->IsBlob() ? Field->DataSize() + ExtraBytes : Field->DataSize();
}

const TTestValue& TTestDataSet::BlobValue(int Column) const {
  static const TTestValue none;
  const auto& pending = FPendingBlobs[static_cast<size_t>(Column)];
  if (pending) return *pending;
  if (State() == dsInsert || IsEmpty()) return none;
  const int index = RowIndex(ActiveRowId());
  return index < 0 ? none : Rows[static_cast<size_t>(index)].Values[static_cast<size_t>(Column)];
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
  const int column = ColumnOf(Field);
  if (Field->IsBlob()) {
    const TTestValue& value = BlobValue(column);
    return value && !value->empty();
  }
  const std::uint8_t* slot = record + FOffsets[static_cast<size_t>(column)];
  if (slot[0] == 0) return false;
  if (Buffer) std::memcpy(Buffer, slot + 1, static_cast<size_t>(FSlotSizes[static_cast<size_t>(column)]));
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
    std::memset(slot, 0, static_cast<size_t>(1 + FSlotSizes[column]));
    slot[0] = Buffer != nullptr;
    if (Buffer) std::memcpy(slot + 1, Buffer, static_cast<size_t>(FSlotSizes[column]));
  }
  if (State() != dsCalcFields) DataEvent(deFieldChange, Field);
}

std::unique_ptr<TStream> TTestDataSet::CreateBlobStream(const TField* Field, TBlobStreamMode Mode) {
  const int column = ColumnOf(Field);
  const bool writing = Mode != TBlobStreamMode::bmRead;
  if (writing && State() != dsEdit && State() != dsInsert) DatabaseError("Dataset not in edit or insert mode", this);
  std::string data;
  if (Mode != TBlobStreamMode::bmWrite) {
    const TTestValue& value = BlobValue(column);
    if (value) data.assign(value->begin(), value->end());
  }
  return std::make_unique<TTestBlobStream>(*this, column, std::move(data), writing);
}

}  // namespace qdb::test
