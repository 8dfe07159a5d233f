#pragma once
// TQDBDataSet: the engine's dataset. It owns one cursor and maps the framework's
// record protocol onto it: the cursor allocates and lays out every record buffer
// (record data, the 6-byte record ID, the bookmark flag, then the calculated area),
// reads the current, next or prior record into a buffer, and reports refused changes
// by a code that CheckEngineError turns into EQDBEngineError. A bookmark is 7 bytes:
// the record ID and a seventh byte that stays zero.
//
// Calculated wide-string fields keep a pointer to a text cell in their slot; each
// buffer owns its cells, which survive clearing the calculated area and go with the
// buffer.
//
// The dataset holds its database component for as long as any reason (a flag from 0
// to 15) is set; flag 0 is the open cursor. The first flag opens the database of the
// alias in the session named SessionName and lists the dataset there; the last gives
// the reference back under the session lock.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components/definitions/QDBAdvFieldDefs.h"
#include "engine/components/sessioncomponents/QDBDatabaseDataSet.h"
#include "engine/components/definitions/QDBAdvIndexDefs.h"
#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/data/DataSet.h"

namespace qdb {

class TQDBDatabase;
class TQDBSession;
class TQDBStream;
class TQDBVariant;

class TQDBDataSet : public plat::TDataSet, public TQDBDatabaseDataSet {
public:
  using plat::TDataSet::GetFieldData;
  using plat::TDataSet::SetFieldData;

  static constexpr int kBookmarkSize = 7;
  static constexpr int kKeyBufferCount = 6;
  static constexpr int kHighestDBFlag = 15;

  explicit TQDBDataSet(plat::TComponent* AOwner = nullptr);
  ~TQDBDataSet() override;

  // Properties.
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& Value);
  const std::string& SessionName() const override { return FSessionName; }
  void SetSessionName(const std::string& Value) override;
  void AssignSessionName(const std::string& Value) override { FSessionName = Value; }
  bool IsQuery() const override { return false; }
  bool InMemory() const { return FInMemory; }
  void SetInMemory(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool StoreDefs() const { return FStoreDefs; }
  void SetStoreDefs(bool Value) { FStoreDefs = Value; }
  static std::string CurrentVersion() { return "6.20 "; }
  TQDBCursor* Handle() const { return FHandle; }
  TQDBAdvFieldDefs& AdvFieldDefs() { return FAdvFieldDefs; }
  TQDBAdvIndexDefs& AdvIndexDefs() { return FAdvIndexDefs; }
  // The target layout of a restructure; refreshed whenever the definitions are read.
  TQDBAdvFieldDefs& RestructureFieldDefs() { return FRestructureFieldDefs; }
  TQDBAdvIndexDefs& RestructureIndexDefs() { return FRestructureIndexDefs; }
  int KeySize() const { return FKeySize; }
  // The columns of the current index.
  int IndexFieldCount() const { return FIndexFieldCount; }
  // Cursors opened for this dataset ignore the process's design-time flag.
  bool IgnoreDesignMode = false;
  std::uint16_t DBFlags() const { return FDBFlags; }
  // Text cells of calculated wide-string fields held by the live record buffers.
  std::size_t LiveWideStringCells() const;

  // A cursor made outside (a query result) that the dataset takes up on opening and
  // never frees: it survives a close and is taken up again by the next open.
  void SetExternalHandle(TQDBCursor* Cursor) { FExternalHandle = Cursor; }

  void Disconnect() override { Close(); }
  // Flags outside 0 to 15 are refused before anything changes. When connecting fails
  // the flag is not set and the error passes on.
  virtual void SetDBFlag(int Flag, bool Value);

  // The database component while a flag is set.
  TQDBDatabase* Database() const { return FDatabase; }
  // The database of the alias in the session named SessionName (20002 "Invalid session
  // name '%s'" for none), opened, with one more reference.
  TQDBDatabase& OpenDatabase();
  void CloseDatabase(TQDBDatabase* Database);
  // The connected database's session, else the one named SessionName, else the default.
  TQDBSession& DBSession() const;
  // The aliases of the databases of DBSession, in its order.
  void GetDatabaseNameList(plat::TStrings& List) const;

  // Operations of the dataset itself.
  void InternalAddRecord(plat::TRecordBuffer Buffer, bool Append);
  bool GetCurrentRecord(plat::TRecordBuffer Buffer);
  bool GetIsIndexField(const plat::TField* Field) const;

  bool BookmarkValid(const plat::TBookmark& Bookmark) override;
  int CompareBookmarks(const plat::TBookmark& Bookmark1, const plat::TBookmark& Bookmark2) override;
  void SetRecNo(int Value) override;
  void SetActive(bool Value) override;
  bool GetFieldData(const plat::TField* Field, void* Buffer) override;
  void SetFieldData(const plat::TField* Field, void* Buffer) override;
  void DataConvert(const plat::TField* Field, const void* Source, void* Dest, bool ToNative) override;
  // Dates, times and date-times between a TDateTime (a TSQLTimeStamp for ftTimeStamp)
  // and the engine's record forms; other types are left alone.
  static void ConvertDateTimeData(const plat::TField* Field, const void* Source, void* Dest, bool ToNative);

  // For the table component.
  std::uint8_t* ClearKeyBuffer(std::uint8_t* Buffer);
  void SelectIndex(const std::string& IndexName);
  bool ClearCursorRange();
  bool HasCurrentIndex() const;
  plat::TRecordBuffer GetStateRecordBuffer() const;
  std::uint8_t* KeyBuffer(int Index) const { return FKeyBuffers[static_cast<size_t>(Index)]; }

  // BLOB streams. 10107 "Dataset is in read only mode" for a writing mode on a
  // read-only dataset. When the cursor gives no stream (the table lock not granted in
  // time, the record gone) a browsing dataset refreshes once and the stream reads
  // nothing; one being edited or inserted raises EQDBEngineError -13 and keeps the edit.
  std::unique_ptr<plat::TStream> CreateBlobStream(const plat::TField* Field, plat::TBlobStreamMode Mode) override;
  // Closes the cursor's streams of the field (10108 without a cursor).
  void CloseBlob(const plat::TField* Field) override;
  // The cursor's stream over Field of the record the state shows, or nullptr: 10108
  // without a cursor, 10111 "Dataset not in edit or insert mode" for a writing mode
  // while browsing. The cursor's position and current buffer stay as they were.
  TQDBStream* OpenCursorBlobStream(const plat::TField& Field, plat::TBlobStreamMode Mode);

  // Field values for the SQL layer, by visible number or (DirectAccess) table field
  // number: 10315 / 10316 without a cursor. A BLOB goes through a BLOB stream on the
  // dataset field that shows it: an empty one reads as null of its type; a field no
  // dataset field shows raises "Field '%s' is not shown by the dataset"; no stream
  // from the cursor raises EQDBEngineError -13. A value writes its DataSize bytes.
  void GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess);
  void SetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess);
  // The field into DestDataset's record through the cursors: 10500 without a cursor,
  // 10503 without a destination, 10504 for a destination without a cursor.
  void CopyFieldValue(std::int32_t SrcFieldNo, bool UseDirectFieldAccess, std::int32_t DestFieldNo,
                      TQDBDataSet* DestDataset);

protected:
  virtual TQDBCursor* CreateHandle() { return nullptr; }
  // The cursor is freed unless it came from outside, which survives for the next open.
  virtual void DestroyHandle();
  virtual void PrepareCursor() {}
  TQDBCursor* ExternalHandle() const { return FExternalHandle; }
  // The open cursor; ErrorCode "Nil pointer occured" without one.
  TQDBCursor& Cursor(std::int32_t ErrorCode) const;
  // The field and constraint definitions of Source's table become the dataset's, in
  // the framework's, the engine's and the catalogue's form.
  void ReadFieldDefs(TQDBCursor& Source);
  TQDBFieldDefs& QDBFieldDefs() { return FQDBFieldDefs; }
  TQDBIndexDefs& QDBIndexDefs() { return FQDBIndexDefs; }
  TQDBConstraintDefs& QDBConstraintDefs() { return FQDBConstraintDefs; }
  // The 1-based field number of column Column of the current index.
  int IndexFieldNo(int Column) const { return FIndexFieldMap.at(static_cast<size_t>(Column)); }
  // The key buffer the key-editing state reads and writes.
  std::uint8_t* EditedKeyBuffer() const { return FKeyBuffer; }
  void SetEditedKeyBuffer(std::uint8_t* Buffer) { FKeyBuffer = Buffer; }

  void OpenCursor(bool InfoQuery) override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FHandle != nullptr; }
  void InternalInitFieldDefs() override;
  void InternalHandleException() override;
  bool GetCanModify() override;

  plat::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(plat::TRecordBuffer& Buffer) override;
  int GetRecordSize() override;
  void InternalInitRecord(plat::TRecordBuffer Buffer) override;
  void InitRecord(plat::TRecordBuffer Buffer) override;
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
  void InternalRefresh() override {}
  int GetRecordCount() override;
  int GetRecNo() override;

  void InternalEdit() override;
  void InternalInsert() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;

  void AllocateKeyBuffers();
  void ReleaseKeyBuffers();
  void ReadIndexInfo();

private:
  void FreeEditBuffer();
  void CheckCursorError() const;
  TQDBPageItemID RecordIDOf(const std::uint8_t* Buffer) const;
  void SetRecordID(std::uint8_t* Buffer, TQDBPageItemID RecordID) const;
  void GotoRecordID(TQDBPageItemID RecordID);
  // The text cell of a calculated wide-string field in Buffer, made on first use.
  std::u16string& WideStringCell(plat::TRecordBuffer Buffer, const plat::TField* Field);
  bool GetCalcFieldData(const plat::TField* Field, void* Buffer, plat::TRecordBuffer RecordBuffer);
  void SetCalcFieldData(const plat::TField* Field, const void* Buffer, plat::TRecordBuffer RecordBuffer);
  void CheckKeyField(const plat::TField* Field) const;

  // Takes the dataset off its database's list and gives the reference back.
  void ReleaseDatabase();
  bool IsEditing() const;
  // The data field that shows the cursor's table field TableField.
  const plat::TField& FieldShowing(std::int32_t TableField) const;

  TQDBCursor* FHandle = nullptr;
  TQDBCursor* FExternalHandle = nullptr;
  TQDBDatabase* FDatabase = nullptr;
  std::string FSessionName;
  std::string FDatabaseName;
  bool FInMemory = false;
  bool FReadOnly = false;
  bool FStoreDefs = false;
  bool FIsRefreshing = false;  // during the refresh CreateBlobStream starts
  std::uint16_t FDBFlags = 0;
  std::vector<std::uint16_t> FIndexFieldMap;
  int FIndexFieldCount = 0;
  int FKeySize = 0;
  std::uint8_t* FEditRecordBuffer = nullptr;
  std::uint8_t* FFilterBuffer = nullptr;
  std::uint8_t* FKeyBuffer = nullptr;
  std::vector<std::uint8_t*> FKeyBuffers = std::vector<std::uint8_t*>(kKeyBufferCount, nullptr);
  TQDBConstraintDefs FQDBConstraintDefs;
  TQDBFieldDefs FQDBFieldDefs;
  TQDBIndexDefs FQDBIndexDefs;
  TQDBAdvIndexDefs FAdvIndexDefs;
  TQDBAdvFieldDefs FAdvFieldDefs;
  TQDBAdvIndexDefs FRestructureIndexDefs;
  TQDBAdvFieldDefs FRestructureFieldDefs;
  // Per record buffer, the cells of its calculated wide-string fields by slot offset.
  std::map<const std::uint8_t*, std::map<int, std::unique_ptr<std::u16string>>> FWideStringCells;
};

}  // namespace qdb
