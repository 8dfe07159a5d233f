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
#include <functional>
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
#include "platform/data/Params.h"

namespace qdb {

class TQDBAO;
class TQDBBaseExpression;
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
  // The flag that holds the database while ApplyProjection closes and opens again.
  static constexpr int kProjectionDBFlag = 11;
  // The flag that holds the database through a provider's transaction.
  static constexpr int kProviderTransactionDBFlag = 10;

  // A provider's record update: the handler sets UpdateAction (preset to uaFail).
  using TUpdateRecordEvent =
      std::function<void(plat::TDataSet& Delta, plat::TUpdateKind UpdateKind, plat::TUpdateAction& UpdateAction)>;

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
  // A closed database component of the alias that only the default session holds
  // moves into the session named SessionName when that session exists.
  void MoveDatabaseToSession();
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

  // Filters (QDBDataSetFilters.cpp). Without a cursor each raises "Nil pointer occured":
  // ActivateFilters 10269, DeactivateFilters 10270, SetFilterData 10266, SetFiltered
  // 10267, SetOnFilterRecord 10275. A filter text that does not parse leaves the text,
  // the options and the filter in force as they were, and the parse error passes on.
  void ActivateFilters();
  void DeactivateFilters();
  void SetFilterData(const std::string& Text, plat::TFilterOptions Options);
  void SetFilterText(const std::string& Value) override { SetFilterData(Value, FilterOptions()); }
  void SetFilterOptions(plat::TFilterOptions Value) override { SetFilterData(Filter(), Value); }
  void SetFiltered(bool Value) override;
  void SetOnFilterRecord(TFilterRecordEvent Value) override;
  bool HasActiveRecordFilter() const { return Filtered() && OnFilterRecord(); }

  // Searching (QDBDataSetSearch.cpp). LocateRecord leaves the cursor on the record
  // found; 10271 "Cannot perform LOCATE on a closed dataset" without a cursor.
  bool Locate(const std::string& KeyFields, const plat::TVariant& KeyValues, plat::TLocateOptions Options) override;
  bool LocateRecord(const std::string& KeyFields, const plat::TVariant& KeyValues, plat::TLocateOptions Options);
  // Null when no record has the keys; the active record stays as it was.
  plat::TVariant Lookup(const std::string& KeyFields, const plat::TVariant& KeyValues,
                        const std::string& ResultFields) override;

  // For the SQL layer (QDBDataSetProjection.cpp).
  // The WHERE condition of a live query on the cursor (not owned); 10300.
  void SetSQLFilter(TQDBBaseExpression* FilterExpr, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor);
  // Only the listed table fields stay visible, under their aliases, and the dataset
  // opens again over them; 10320. When that open fails the dataset is open again
  // without the projection, on the same cursor, and the error passes on.
  void ApplyProjection(const plat::TStrings& FieldNamesList, const plat::TStrings& AliasList);
  // 10326.
  bool IsDistinctApplied() const;

  // Provider support (QDBDataSetProvider.cpp).
  TUpdateRecordEvent OnUpdateRecord;
  virtual char PSGetQuoteChar() const { return '`'; }
  // False without a cursor.
  virtual bool PSInTransaction() const;
  // Holds the database (flag 10) and starts its transaction; a start that fails gives
  // back the hold it took.
  virtual void PSStartTransaction();
  // Commits with the buffers flushed (Commit) or rolls back, and gives the database
  // back on every path; 10327 "Nil pointer occured" when no database is held.
  virtual void PSEndTransaction(bool Commit);
  virtual bool PSIsSQLBased() const { return true; }
  virtual bool PSIsSQLSupported() const { return true; }
  // An active dataset is closed and opened again.
  virtual void PSReset();
  // False without a handler; else whether the handler reported uaApplied.
  virtual bool PSUpdateRecord(plat::TUpdateKind UpdateKind, plat::TDataSet& Delta);
  // Runs ASQL with a copy of AParams through a query of its own on this dataset's
  // database, session and InMemory, and frees it; the rows the text changed.
  virtual std::int32_t PSExecuteStatement(const std::string& ASQL, const plat::TParams& AParams);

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
  // Source, a BLOB field of this dataset, into Dest, a BLOB field of a dataset being
  // edited or inserted, by the value's stored bytes where the cursor can copy them so
  // (TQDBCursor::CopyStoredBLOB), ending as the stream copy ends: Dest modified and its
  // change announced. False, with nothing changed, otherwise.
  bool CopyStoredBLOB(const plat::TField& Source, plat::TField& Dest);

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
  // The same into the record that Dest's current record buffer points at (a row being
  // appended straight through the cursor).
  void CopyFieldValue(std::int32_t SrcFieldNo, bool UseDirectFieldAccess, std::int32_t DestFieldNo, TQDBCursor& Dest);

protected:
  virtual TQDBCursor* CreateHandle() { return nullptr; }
  // The cursor is freed unless it came from outside, which survives for the next open.
  virtual void DestroyHandle();
  virtual void PrepareCursor() {}
  TQDBCursor* ExternalHandle() const { return FExternalHandle; }
  // The open cursor; ErrorCode "Nil pointer occured" without one.
  TQDBCursor& Cursor(std::int32_t ErrorCode) const;
  // Source reads its table's definitions, which become the dataset's field and
  // constraint definitions in the framework's, the engine's and the catalogue's form.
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
  // Drops the cursor's record bitmap while a record filter judges, so that it judges
  // afresh.
  void InternalRefresh() override;
  // FindFirst to FindLast: on an unfiltered dataset the filter text and the record
  // filter judge for the search alone; 10268 without a cursor.
  bool FindRecord(bool Restart, bool GoForward) override;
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

  // The routine the cursor calls to judge a record, and the judgement: the record
  // filter judges while the dataset is filtered or a search runs; a handler's
  // exception goes to the application's handler and the verdict stands.
  static bool FilterRecord(std::uint8_t* Buffer, void* Dataset);
  bool InternalFilterRecord(std::uint8_t* Buffer);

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
  bool FFindingRecord = false;  // FindRecord runs on an unfiltered dataset
  std::uint8_t* FKeyBuffer = nullptr;
  std::vector<std::uint8_t*> FKeyBuffers = std::vector<std::uint8_t*>(kKeyBufferCount, nullptr);
  TQDBConstraintDefs FQDBConstraintDefs;
  TQDBFieldDefs FQDBFieldDefs;
  TQDBIndexDefs FQDBIndexDefs;
  TQDBAdvIndexDefs FAdvIndexDefs;
  TQDBAdvFieldDefs FAdvFieldDefs;
  TQDBAdvIndexDefs FRestructureIndexDefs;
  TQDBAdvFieldDefs FRestructureFieldDefs;
  // The cursor the definitions were last read from while this open made its cursor;
  // nullptr when they were not.
  const TQDBCursor* FFieldDefsReadWhileOpening = nullptr;
  // Per record buffer, the cells of its calculated wide-string fields by slot offset.
  std::map<const std::uint8_t*, std::map<int, std::unique_ptr<std::u16string>>> FWideStringCells;
};

}  // namespace qdb
