#pragma once
// An in-memory dataset for the tests of the dataset framework and of the code built on
// it: rows of native values, a log of the hooks the framework calls, and failures
// injected by hook name.
//
// Rows are stored one after another in the record buffer's own layout: per column a
// null byte and a slot (BLOB columns have none: their values are kept beside the rows
// and, while edited, as pending values). A record buffer adds the row's id (4 bytes,
// the bookmark) and the bookmark flag; the calculated area follows.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/data/DataSet.h"

namespace qdb::test {

struct TTestColumn {
  std::string Name;
  plat::TFieldType DataType;
  int Size = 0;
  bool Required = false;
};

// A stored value in the field's native form (a BLOB's bytes); none for null.
using TTestValue = std::optional<std::vector<std::uint8_t>>;

template <class T>
TTestValue Native(T Value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&Value);
  return std::vector<std::uint8_t>(bytes, bytes + sizeof Value);
}
inline TTestValue Text(const std::string& Value) { return std::vector<std::uint8_t>(Value.begin(), Value.end()); }

class TTestDataSet : public plat::TDataSet {
public:
  using plat::TDataSet::GetFieldData;
  using plat::TDataSet::SetFieldData;

  explicit TTestDataSet(plat::TComponent* Owner = nullptr) : plat::TDataSet(Owner) {}
  ~TTestDataSet() override;

  // The table. Columns and ExtraBytes are set before the first row is added.
  std::vector<TTestColumn> Columns;
  void AddRow(const std::vector<TTestValue>& Values);
  int RowCount() const { return static_cast<int>(FIds.size()); }
  // A stored value: a slot's bytes whole, a BLOB's as they are.
  TTestValue Value(int Row, int Column) const;
  // Changes behind the dataset's back, as another user of the table would make them.
  void SetValue(int Row, int Column, const TTestValue& Value);
  void DeleteRow(int Row);

  // Hook calls in order ("InternalOpen", "AllocRecordBuffer 29", ...).
  std::vector<std::string> Log;
  bool Logging = true;
  // Hooks that raise "Injected failure in <hook>" when called; "BlobWrite" makes the
  // BLOB streams refuse writes.
  std::set<std::string> FailOn;
  bool ReadOnly = false;
  // Bytes written past each data field's native size, as an engine column that is
  // wider than its field writes them; buffers handed in must make room for them.
  int ExtraBytes = 0;

  int LiveBuffers() const { return FLiveBuffers; }
  int LiveBlobStreams() const { return FLiveBlobStreams; }
  int RecordBufferSize() { return GetRecordSize() + CalcFieldsSize(); }
  // The id of the row the active buffer holds.
  std::int32_t ActiveRowId() const;

  // Lets a test enter the key-editing state and temporary states.
  void EnterState(plat::TDataSetState Value) { SetState(Value); }
  // Marks the active buffer as standing before the first record, after the last, ...
  void SetActiveFlag(plat::TBookmarkFlag Value) { SetBookmarkFlag(ActiveBuffer(), Value); }
  using plat::TDataSet::RestoreState;
  using plat::TDataSet::SetTempState;

  bool GetFieldData(const plat::TField* Field, void* Buffer) override;
  void SetFieldData(const plat::TField* Field, void* Buffer) override;
  int FieldBufferSize(const plat::TField* Field) const override;
  std::unique_ptr<plat::TStream> CreateBlobStream(const plat::TField* Field, plat::TBlobStreamMode Mode) override;

protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FOpen; }
  void InternalInitFieldDefs() override;
  plat::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(plat::TRecordBuffer& Buffer) override;
  int GetRecordSize() override { return FRecordSize; }
  void InternalInitRecord(plat::TRecordBuffer Buffer) override;
  void ClearCalcFields(plat::TRecordBuffer Buffer) override;
  void GetBookmarkData(plat::TRecordBuffer Buffer, std::uint8_t* Data) override;
  void SetBookmarkData(plat::TRecordBuffer Buffer, const std::uint8_t* Data) override;
  plat::TBookmarkFlag GetBookmarkFlag(plat::TRecordBuffer Buffer) override;
  void SetBookmarkFlag(plat::TRecordBuffer Buffer, plat::TBookmarkFlag Value) override;
  plat::TGetResult GetRecord(plat::TRecordBuffer Buffer, plat::TGetMode GetMode, bool DoCheck) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const std::uint8_t* Bookmark) override;
  void InternalSetToRecord(plat::TRecordBuffer Buffer) override;
  int GetRecordCount() override { return RowCount(); }
  int GetRecNo() override;
  bool GetCanModify() override { return !ReadOnly; }
  void InternalEdit() override { Hook("InternalEdit"); }
  void InternalInsert() override { Hook("InternalInsert"); }
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalRefresh() override { Hook("InternalRefresh"); }
  void CloseBlob(const plat::TField*) override { Hook("CloseBlob"); }

private:
  friend class TTestBlobStream;

  void Hook(const std::string& Name);
  plat::TRecordBuffer StateBuffer() const;
  int RowIndex(std::int32_t Id) const;
  std::int32_t BufferId(plat::TRecordBuffer Buffer) const;
  int ColumnOf(const plat::TField* Field) const { return Field->FieldNo() - 1; }
  void SetLayout();
  std::uint8_t* StoredRow(int Row) { return FStore.data() + static_cast<size_t>(Row) * static_cast<size_t>(FBookmarkOffset); }
  void InsertRow(int Row, std::int32_t Id, const std::uint8_t* Record, std::vector<TTestValue> Blobs);
  void StoreSlot(std::uint8_t* Record, int Column, const TTestValue& Value) const;
  std::vector<TTestValue> PostedBlobs() const;
  const TTestValue& BlobValue(int Column) const;

  bool FOpen = false;
  std::vector<std::int32_t> FIds;
  std::vector<std::uint8_t> FStore;                // the rows' bytes, FBookmarkOffset each
  std::vector<std::vector<TTestValue>> FBlobs;     // per row, per column (only BLOB columns used)
  std::vector<int> FOffsets;  // per column: its null byte
  std::vector<int> FSlotSizes;
  int FBookmarkOffset = 0;
  int FRecordSize = 0;
  int FCursor = -1;  // row index; -1 before the first, RowCount() after the last
  std::int32_t FNextId = 1;
  std::vector<std::optional<TTestValue>> FPendingBlobs;  // per column, while edited
  int FLiveBuffers = 0;
  int FLiveBlobStreams = 0;
};

}  // namespace qdb::test
