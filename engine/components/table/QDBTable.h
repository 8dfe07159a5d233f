#pragma once
// TQDBTable: the engine dataset over one stored table of a database. It names the
// table, opens it through a local cursor on its database component's connection, and
// adds what is about a stored table: creating, replacing, deleting, emptying and
// renaming it, renaming a column, reading its definitions, adding, selecting and
// dropping indexes, and the last autoincrement value.
//
// Keys and ranges work on the current index through the dataset's six key buffers
// (lookup, range start, range end, the two bounds last handed to the cursor, and the
// copy a Cancel of key editing restores). Each carries a six-byte header at the
// cursor's key offset: Modified, Exclusive, and a signed 32-bit count of the leading
// index columns the key gives (0: all of them).
//
// A detail table (MasterSource, MasterFields) shows only the records whose leading
// index columns equal the master's fields, and follows the master's moves.
//
// The stored index choice is one value with two views: an index name (IndexName) or
// a ";"-separated field list (IndexFieldNames) that an index must cover.
//
// While an operation runs on a closed table it holds one of the dataset's
// database-use flags (3 table operations, 4 field list, 5 index list, 11 repair) and a
// short-lived cursor; both, a table lock and a forced Exclusive are given back on
// every path.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/table/QDBExportToSqlOptions.h"
#include "engine/components/userinterface/QDBWaitForm.h"
#include "platform/data/MasterDataLink.h"
#include "platform/data/Params.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/VarRec.h"

namespace qdb {

class TQDBLocalCursor;
struct TQDBCopyLosses;
class TQDBLocalSession;
class TQDBSqlScriptSink;

class TQDBTable : public TQDBDataSet {
public:
  using TQDBDataSetNotifyEvent = std::function<void(TQDBDataSet& DataSet)>;
  // Sender: the dataset whose records are walked.
  using TQDBProgressEvent = std::function<void(plat::TComponent& Sender, int PercentDone, bool& Continue)>;

  explicit TQDBTable(plat::TComponent* AOwner = nullptr);
  ~TQDBTable() override;

  // Properties.
  const std::string& TableName() const { return FTableName; }
  // The table must be inactive for a change; a change sends a property-change event.
  void SetTableName(const std::string& Value);
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool Value) { FExclusive = Value; }
  bool Temporary() const { return FTemporary; }
  // The table must be inactive; True also makes DatabaseName "TEMP", False leaves it.
  void SetTemporary(bool Value);
  bool DisableTempFiles() const { return FDisableTempFiles; }
  void SetDisableTempFiles(bool Value) { FDisableTempFiles = Value; }
  std::string IndexName() const { return FFieldsIndex ? std::string() : FIndexName; }
  void SetIndexName(const std::string& Value) { SetIndex(Value, false); }
  std::string IndexFieldNames() const { return FFieldsIndex ? FIndexName : std::string(); }
  void SetIndexFieldNames(const std::string& Value) { SetIndex(Value, !Value.empty()); }
  // Whether the table exists; any error on the way gives false.
  bool Exists();

  // Table operations.
  // Creates the table from the definitions; a table of the same name is replaced only
  // once the new one exists, and stays as it was when the new one cannot be made.
  void CreateTable();
  // Creates the table only when none of that name exists: 30247 "Cannot create table.
  // Table '%s' already exists" otherwise, also when another connection made one after
  // the caller looked.
  void CreateTableUnlessExists();
  // This closed table takes the name TargetName of its database; a table of that name
  // is dropped in the same step (one commit in a database file), and stays as it was
  // when the step fails.
  void TakePlaceOf(const std::string& TargetName);
  void DeleteTable();
  void EmptyTable();
  void RenameTable(const std::string& NewTableName);
  void RenameField(const std::string& FieldName, const std::string& NewFieldName);
  void AddIndex(const std::string& Name, const std::string& Fields, plat::TIndexOptions Options,
                const std::string& DescFields = "", const std::string& CaseInsFields = "");
  void DeleteIndex(const std::string& Name);
  void DeleteAllIndexes();
  std::string FindOrCreateIndex(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                                const plat::TStrings& CaseSensitivityList, bool& IsCreated);
  bool IndexExists(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                   const plat::TStrings& CaseSensitivityList);
  void ApplyDistinct(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                     const plat::TStrings& CaseSensitivityList);
  void ApplyDistinct(TQDBDataSet& DataSet);
  bool IsRecordLocked();
  // 10313 "Nil pointer occured" on a closed table.
  std::int64_t LastAutoincValue(int FieldIndex);
  std::int64_t LastAutoincValue(const std::string& FieldName);
  // What opening a table for repair found: the damage it rebuilt (empty for a sound
  // table) and the records counted by the table that no readable page holds.
  struct TRepairResult {
    std::string Damage;
    std::int64_t RecordsLost = 0;
    bool RecordsUncertain = false;
  };
  // Opens the table's storage once in repair mode (the database's repair calls it).
  TRepairResult RepairTable();

  // Key editing: the lookup or a range buffer becomes the key-editing state's record;
  // the Set forms clear it first. Post keeps the edited key, Cancel restores it.
  void SetKey() { SetKeyBuffer(kLookupKey, true); }
  void EditKey() { SetKeyBuffer(kLookupKey, false); }
  void SetRangeStart() { SetKeyBuffer(kRangeStartKey, true); }
  void EditRangeStart() { SetKeyBuffer(kRangeStartKey, false); }
  void SetRangeEnd() { SetKeyBuffer(kRangeEndKey, true); }
  void EditRangeEnd() { SetKeyBuffer(kRangeEndKey, false); }
  void Post() override;
  void Cancel() override;
  // The header of the key being edited; "Dataset not in edit or insert mode" outside
  // key editing. A count outside 0 to IndexFieldCount is refused with "Field index out
  // of range".
  bool KeyExclusive() const;
  void SetKeyExclusive(bool Value);
  int KeyFieldCount() const;
  void SetKeyFieldCount(int Value);

  // Key search on the current index with values for its leading columns.
  bool FindKey(std::initializer_list<plat::TVarRec> KeyValues);
  void FindNearest(std::initializer_list<plat::TVarRec> KeyValues);
  // The same with the lookup buffer as it was edited. A key not found leaves the
  // position to the cursor and sends no after-scroll event.
  bool GotoKey();
  // The first key at (or, with KeyExclusive, after) the lookup key; the last record
  // when there is none.
  void GotoNearest();

  // Ranges.
  void SetRange(std::initializer_list<plat::TVarRec> StartValues, std::initializer_list<plat::TVarRec> EndValues);
  void ApplyRange();
  void CancelRange();
  // Hands the range buffers to the cursor when they differ from the range it holds.
  bool SetCursorRange();

  // Master-detail. A data source that leads back to this table is refused with
  // "Circular datalinks are not allowed".
  plat::TDataSource* MasterSource() const { return FMasterLink.DataSource(); }
  void SetMasterSource(plat::TDataSource* Value);
  const std::string& MasterFields() const { return FMasterLink.FieldNames(); }
  void SetMasterFields(const std::string& Value) { FMasterLink.SetFieldNames(Value); }
  plat::TDataSource* GetDataSource() const override { return FMasterLink.DataSource(); }

  // Provider support.
  virtual std::string PSGetTableName() { return FTableName; }
  virtual void PSSetCommandText(const std::string& CommandText);
  // The index definitions with any of the options (all of them for none).
  virtual std::unique_ptr<plat::TIndexDefs> PSGetIndexDefs(plat::TIndexOptions IndexTypes);
  // The fields of the first unique index whose fields all exist, else every field.
  virtual std::string PSGetKeyFields();
  // A copy the caller owns of the index of the stored choice, else of the primary,
  // else of a unique index; nullptr when none fits.
  virtual std::unique_ptr<plat::TIndexDef> PSGetDefaultOrder();
  // Parameters become a range over the current index (by name the field of that name,
  // unnamed the index column of its position); none cancel the range.
  virtual void PSSetParams(const plat::TParams& Params);

  // The table as an SQL script, as ExportToSqlOptions asks. The table must be closed;
  // it is opened for the export and closed again on every path. A stream or a file
  // takes the script in the engine code page, and a value with a character outside
  // it is refused, naming its column and row; the file is replaced only by a whole
  // script. The string form keeps every character.
  TQDBExportToSqlOptions& ExportToSqlOptions() { return FExportToSqlOptions; }
  void SetExportToSqlOptions(const TQDBExportToSqlOptions& Value) { FExportToSqlOptions.Assign(Value); }
  void ExportToSQL(plat::TStream& Stream);
  void ExportToSQL(const std::string& FileName);
  std::u16string ExportToSQL();

  // Overrides of the framework and of the engine dataset.
  void InitFieldDefs() override;
  void UpdateIndexDefs() override;
  void DataEvent(plat::TDataEvent Event, const plat::TField* Field = nullptr, int Distance = 0) override;

  // Moving records between tables and datasets (QDBTableCopy*.cpp). Problems are
  // appended to Log as lines ended by CR LF.
  // Imports every record of SourceTable into this table, made anew from its
  // definitions (and from IndexDefs for a dataset of another kind); True when nothing
  // was logged.
  bool ImportTable(plat::TDataSet& SourceTable, std::string& Log, const plat::TIndexDefs* aIndexDefs);
  bool ImportTable(plat::TDataSet& SourceTable);
  // Exports every record into DestinationTable, which CreateTablePointer creates from
  // the definitions given to it; True when nothing was logged.
  bool ExportTable(plat::TDataSet& DestinationTable, const std::function<void()>& CreateTablePointer, std::string& Log);
  bool ExportTable(plat::TDataSet& DestinationTable, const std::function<void()>& CreateTablePointer);
  // Copies the table with its records into NewTableName of the database file
  // DestDatabaseFileName ("" this table's database, "MEMORY" the in-memory one); True
  // when the copy ran to its end (records that failed under IgnoreErrors are only
  // logged, and counted into Losses when given), False when it was stopped or refused
  // under IgnoreErrors.
  bool CopyTable(const std::string& NewTableName, std::string& Log, bool& Continue,
                 const std::string& DestDatabaseFileName, const std::string& DestDatabasePassword, bool IgnoreErrors,
                 bool OverwriteExistingTable, bool CopyIndexes, int MinProgress, int MaxProgress,
                 TQDBCopyLosses* Losses = nullptr);
  bool CopyTable(const std::string& NewTableName, const std::string& DestDatabaseFileName,
                 const std::string& DestDatabasePassword);
  // Moves the records of SourceTableOrQuery into this table by MoveType, records being
  // equal when the index DstTableIndexNameToIdentifyEqualRecords (or the primary one,
  // or one over the shared fields) gives equal keys.
  void BatchMove(TQDBDataSet& SourceTableOrQuery, TQDBBatchMoveType MoveType,
                 const std::string& DstTableIndexNameToIdentifyEqualRecords);
  // Rebuilds the inactive table in the layout of RestructureFieldDefs and
  // RestructureIndexDefs with its records; the old table stays when the copy is
  // stopped or fails. True when the new layout took the table's place.
  bool RestructureTable(std::string& Log);
  bool RestructureTable();

  // The copy family's events. The Internal methods raise them; without a handler they
  // drive the engine's progress window, unless the database is in SilentMode or the
  // table Temporary.
  TQDBDataSetNotifyEvent BeforeCopy, AfterCopy, BeforeImport, AfterImport, BeforeExport, AfterExport,
      BeforeRestructure, AfterRestructure, BeforeBatchMove, AfterBatchMove;
  TQDBProgressEvent OnCopyProgress, OnImportProgress, OnExportProgress, OnRestructureProgress, OnBatchMoveProgress;
  void InternalBeforeCopy(TQDBDataSet& DataSet) { BeforeEvent(BeforeCopy, DataSet, "Copy Table..."); }
  void InternalOnCopyProgress(plat::TComponent& Sender, int PercentDone, bool& Continue) {
    ProgressEvent(OnCopyProgress, Sender, PercentDone, Continue);
  }
  void InternalAfterCopy(TQDBDataSet& DataSet) { AfterEvent(AfterCopy, DataSet); }
  void InternalBeforeImport(TQDBDataSet& DataSet) { BeforeEvent(BeforeImport, DataSet, "Import Table..."); }
  void InternalOnImportProgress(plat::TComponent& Sender, int PercentDone, bool& Continue) {
    ProgressEvent(OnImportProgress, Sender, PercentDone, Continue);
  }
  void InternalAfterImport(TQDBDataSet& DataSet) { AfterEvent(AfterImport, DataSet); }
  void InternalBeforeExport(TQDBDataSet& DataSet) { BeforeEvent(BeforeExport, DataSet, "Export Table..."); }
  void InternalOnExportProgress(plat::TComponent& Sender, int PercentDone, bool& Continue) {
    ProgressEvent(OnExportProgress, Sender, PercentDone, Continue);
  }
  void InternalAfterExport(TQDBDataSet& DataSet) { AfterEvent(AfterExport, DataSet); }
  void InternalBeforeRestructure(TQDBDataSet& DataSet) {
    BeforeEvent(BeforeRestructure, DataSet, "Restructure Table...");
  }
  void InternalOnRestructureProgress(plat::TComponent& Sender, int PercentDone, bool& Continue) {
    ProgressEvent(OnRestructureProgress, Sender, PercentDone, Continue);
  }
  void InternalAfterRestructure(TQDBDataSet& DataSet) { AfterEvent(AfterRestructure, DataSet); }
  void InternalBeforeBatchMove(TQDBDataSet& DataSet) { BeforeEvent(BeforeBatchMove, DataSet, "Batch Moving..."); }
  void InternalOnBatchMoveProgress(plat::TComponent& Sender, int PercentDone, bool& Continue) {
    ProgressEvent(OnBatchMoveProgress, Sender, PercentDone, Continue);
  }
  void InternalAfterBatchMove(TQDBDataSet& DataSet) { AfterEvent(AfterBatchMove, DataSet); }

protected:
  TQDBCursor* CreateHandle() override;
  void PrepareCursor() override { CheckMasterRange(); }
  // The master's values in a new detail record, then the application's handler, then
  // the defaults of the BLOB columns.
  void DoOnNewRecord() override;

  // A new cursor on the table, opened. Fails with the cursor freed.
  std::unique_ptr<TQDBLocalCursor> CreateLocalCursor();
  // A closed cursor on the table Name as a whole-table operation takes it: exclusive
  // and writable.
  std::unique_ptr<TQDBLocalCursor> CreateOperationCursor(const std::string& Name);
  // Every cursor of the table is made here, closed, before it is set up.
  virtual std::unique_ptr<TQDBLocalCursor> NewLocalCursor(TQDBLocalSession& Connection, const std::string& Name);

private:
  class TDBFlagScope;
  class TSharedLockScope;
  class TTableCopy;

  // The positions of the key buffers.
  static constexpr int kLookupKey = 0;
  static constexpr int kRangeStartKey = 1;
  static constexpr int kRangeEndKey = 2;
  static constexpr int kCurrentRangeStartKey = 3;
  static constexpr int kCurrentRangeEndKey = 4;
  static constexpr int kSavedKey = 5;

  void SetKeyBuffer(int KeyIndex, bool Clear);
  void PostKeyBuffer(bool Commit);
  void SetKeyFields(int KeyIndex, std::initializer_list<plat::TVarRec> Values);
  // The field object of column Index of the current index.
  plat::TField* GetIndexField(int Index);
  void CheckSetKeyMode() const;
  // The count a key buffer gives the cursor: its own, or every column for 0.
  std::int32_t KeyFieldCountFor(const std::uint8_t* Buffer) const;
  // The cursor's key buffer and count become the lookup buffer's.
  TQDBCursor& PrepareLookup(std::int32_t ErrorCode);
  void SetLinkRanges(const std::vector<plat::TField*>& MasterFields);
  void UpdateRange() { SetLinkRanges(FMasterLink.Fields()); }
  void CheckMasterRange();
  void MasterChanged();
  void MasterDisabled() { CancelRange(); }

  // Writes the default of each BLOB, text BLOB and wide text BLOB column into the
  // field of the same name; a default expression is evaluated anew for each record.
  void InitBlobDefaults();
  void CheckTableName() const;
  // Refuses an empty or blank name for a rename (30607).
  static void CheckNewTableName(const std::string& NewTableName);
  // Refuses Operation with Code while the connection is in a transaction.
  void CheckNotInTransaction(std::int32_t Code, const char* Operation) const;
  void SetIndex(std::string Value, bool FieldsIndex);
  // The index name the stored choice stands for; resolving a field list reads the
  // index definitions again.
  std::string GetIndexParams(const std::string& IndexName, bool FieldsIndex);
  // The definitions of a closed table through a short-lived cursor.
  void ReadFieldDefsThroughCursor();
  void AddFieldDefsOfFieldObjects();
  // Brings the engine's field and index lists and the framework's into one state.
  void PrepareDefinitionsForCreate();
  // Creates the table under Name on a fresh cursor.
  void CreateStoredTable(const std::string& Name);
  // After a failed replacement of the table by NewName: NewName is dropped when the
  // table still holds its old name beside it.
  void DropUnusedReplacement(const std::string& NewName);
  // The cursor for an index operation: the open one, or a new one in Temporary.
  TQDBCursor& IndexCursor(std::unique_ptr<TQDBLocalCursor>& Temporary);
  // Drops indexes through the index cursor; a transaction refuses it with Code.
  void DropIndexes(std::int32_t Code, const char* Operation, const std::function<void(TQDBCursor&)>& Drop);
  void WriteSqlScript(TQDBSqlScriptSink& Sink);
  // The open cursor, or the one being opened while CreateHandle runs; nullptr when closed.
  TQDBCursor* CurrentCursor() const;

  // Raises the counter of each autoincrement column of Copy (open, its columns those
  // of RestructureFieldDefs) to that of this table's column with the same object ID,
  // so that no value this table gave is given again.
  void CarryAutoincCounters(TQDBTable& Copy);
  // The steps of RestructureTable: a closed table of the new layout under Name, filled
  // and put in this table's place (false when the copy was stopped).
  std::unique_ptr<TQDBTable> NewLayoutTable(const std::string& Name);
  bool FillLayoutAndReplace(TQDBTable& Layout, std::string& Log);
  bool CopyIntoLayout(TQDBTable& Layout, std::string& Log);
  // Closes the table where an error is already on its way.
  void CloseQuietly() noexcept;
  // Import and export: the destination made and opened with no column required (false
  // with the log line when that fails), and the copy under the table's data lock
  // between the operation's before and after events, giving the copy's own log.
  bool ExportIntoCreatedTable(plat::TDataSet& DestinationTable, const std::function<void()>& CreateTablePointer,
                              std::string& Log);
  std::string CopyUnderDataLock(std::int32_t NoCursorCode, plat::TDataSet& Source, plat::TDataSet& Dest,
                                void (TQDBTable::*Before)(TQDBDataSet&),
                                void (TQDBTable::*Progress)(plat::TComponent&, int, bool&),
                                void (TQDBTable::*After)(TQDBDataSet&));
  // The steps of BatchMove: the table made from the source's definitions, the index
  // that identifies equal records made current (its name when the move created it),
  // the records moved, a source record's key looked up, a record filled from the
  // source's fields of the same names and posted, and everything given back.
  void CreateFromSource(TQDBDataSet& Source);
  std::string ChooseIdentifyingIndex(TQDBDataSet& Source, const std::string& Name);
  void MoveRecords(TQDBDataSet& Source, TQDBBatchMoveType MoveType);
  bool FindSourceKey(TQDBDataSet& Source, const std::vector<std::string>& KeyFieldNames);
  void CopyMatchingFields(TQDBDataSet& Source);
  void AppendOrSkip(TQDBDataSet& Source);
  void EndBatchMove(TQDBDataSet& Source, const std::string& IndexFieldNames, const std::string& IndexName,
                    plat::TDataSource* MasterSource, const std::string& CreatedIndex,
                    const plat::TBookmark& SourceBookmark, const plat::TBookmark& Bookmark);
  // The copy family's event rule (QDBTableCopyEvents.cpp).
  bool ShowsProgressWindow() const;
  void BeforeEvent(const TQDBDataSetNotifyEvent& Handler, TQDBDataSet& DataSet, const char* WindowText);
  void ProgressEvent(const TQDBProgressEvent& Handler, plat::TComponent& Sender, int PercentDone, bool& Continue);
  void AfterEvent(const TQDBDataSetNotifyEvent& Handler, TQDBDataSet& DataSet);

  std::unique_ptr<TfrmWait> FfrmWait;
  std::string FTableName;
  bool FExclusive = false;
  bool FTemporary = false;
  std::string FIndexName;
  bool FFieldsIndex = false;
  bool FDisableTempFiles = false;
  bool FIsRepairing = false;
  TQDBCursor* FOpeningHandle = nullptr;  // not owned
  plat::TMasterDataLink FMasterLink;
  TQDBExportToSqlOptions FExportToSqlOptions;
};

}  // namespace qdb
