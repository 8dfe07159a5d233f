#pragma once
// TQDBLocalCursor: the concrete cursor, one dataset's (or one query operator's) view of
// one table of the database its connection (a TQDBLocalSession) is connected to. It
// works on the database's shared table object: table-level operations under the
// database's lock, record operations under the table's lock.
//
// Record buffer layout, which the dataset layer relies on byte for byte: the null
// bitmap (a set bit i marks physical field i null), the fields' memory images in field
// order, the 6-byte record ID (page number, item number, little-endian) and one flag
// byte that the cursor sets to 3 after inserting the record.
//
// A record-level write (edit, post, cancel, delete) raises nothing for a refused
// change: it leaves FErrorCode (0 success, -1 to -13) and, for -8, FErrorMessage. On a
// database file's table the writes take table and record locks against every other
// connection (-13 when the table lock, -12 when the record lock is not granted).
//
// Until the dataset layer points FCurrentRecordBuffer and FEditRecordBuffer at buffers
// of its own, the cursor reads and writes two buffers it keeps itself.
//
// A database file's table object lives while a cursor has the table open: the cursor
// that closes it last, or a table operation that leaves it unused, frees it.
//
// The filter text's expression is the cursor's own, from ActivateFilters to
// DeactivateFilters or CloseTable; filters, Locate and the any-record test raise 30058
// while no expression layer is registered.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/storage/expressions/QDBBaseExpression.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

class TQDBDiskTableData;
class TQDBRecordChangeLocks;

class TQDBDatabaseData;
class TQDBLocalSession;
class TQDBTableData;

class TQDBLocalCursor : public TQDBCursor {
public:
  // A closed cursor of Session on the table TableName.
  TQDBLocalCursor(TQDBLocalSession& Session, std::string TableName);
  ~TQDBLocalCursor() override;

  // Replaces a table of the same name. 20151 "Pointer is nil" without a table object.
  void CreateTable(TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs, TQDBConstraintDefs& ConstraintDefs) override;
  // 20132 "Table '%s' not found"; the connection forgets the table's autoincrement values.
  void DeleteTable() override;
  // 20133 "Table '%s' not found".
  void EmptyTable() override;
  // 20134 "Table '%s' not found"; onto another table 30451 "Table %s already exists";
  // onto the identical name 30452 (a change of ASCII letter case only is allowed).
  void RenameTable(const std::string& NewTableName) override;
  // Drops the table of Table and gives the table of Replacement its name, both tables
  // of Database, which both cursors' connections must be connected to (20151 "Pointer
  // is nil" otherwise). A database file does it in one commit, each table held
  // exclusively through its cursor; MEMORY and TEMP in steps that a failure undoes.
  // Both cursors are closed first; 20132 / 20134 "Table '%s' not found" when either
  // table is missing, and a failure leaves both tables as they were. Afterwards
  // Replacement names the table too.
  static void ReplaceTable(TQDBDatabaseData& Database, TQDBLocalCursor& Table, TQDBLocalCursor& Replacement);
  // A unique name, within the catalogue's limit, for a table that stands beside the
  // table Name while it is replaced: Prefix, Name shortened as needed, and a GUID.
  static std::string SideTableName(const std::string& Prefix, const std::string& Name);
  // Whether SideName is a name SideTableName gave for Prefix, and, when it is, the
  // table name it stands beside (shortened as SideTableName shortened it) in Stem.
  static bool IsSideTableName(const std::string& SideName, const std::string& Prefix, std::string& Stem);
  // Whether Stem, as IsSideTableName gives it, names the table Name.
  static bool IsSideTableStemOf(const std::string& Stem, const std::string& Prefix, const std::string& Name);
  void InternalInitFieldDefs() override;
  // Opens the table: 10028 "Table not found, table name = %s" for a table that does not
  // exist (in design mode the table is made from the definitions instead). Nothing
  // when the cursor is open already.
  void OpenTableByFieldDefs(TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                            TQDBConstraintDefs& ConstraintDefs) override;
  // Opens aTableData itself (the storage engine's cursor that fills a new index).
  void OpenTable(TQDBTableData& aTableData);
  void CloseTable() override;
  // Lets a database file's table go between two uses of an open dataset, as a close
  // would: no table lock held, no open cursor counted; the cursor keeps its definitions
  // and buffers. False, leaving the cursor as it is, for any other table.
  bool SuspendTable();
  // Takes the table up again as an open does, with its tries and errors; false when
  // its definition is not the one the cursor had, which asks for a new open (the
  // cursor then holds the new definition).
  bool ResumeTable();
  // 10260 / 10261 "Nil pointer occured" without a table.
  void LockTableData() override;
  void UnlockTableData() override;
  // Only tables of database files take table locks: 20221 / 20222 "Pointer is nil"
  // without a table, true otherwise.
  bool LockTable(TQDBLockType LockType, std::int32_t TryCount, std::int32_t Delay, bool AllowXIRWAfterSIRW) override;
  bool UnlockTable(TQDBLockType LockType, bool IgnoreIfNoLock) override;
  // The open table's field; 10152 "Nil pointer occured" without one.
  void RenameField(const std::string& FieldName, const std::string& NewFieldName) override;

  TQDBIndexDefs& GetIndexDefs() override;
  // 20022 "Cannot create index '%s'. Index already exists".
  void AddIndex(TQDBIndexDef& IndexDef) override;
  // 20021 "Cannot delete index '%s'. Index not found".
  void DeleteIndex(const std::string& Name) override;
  void DeleteAllIndexes() override;
  std::string FindOrCreateIndex(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                                const plat::TStrings& CaseSensitivityList, bool& IsCreated) override;
  bool IndexExists(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                   const plat::TStrings& CaseSensitivityList) override;
  // The field's value in the current record into DestCursor's current record: a null
  // as null, the same storage type and size as raw bytes, a BLOB as its stored data,
  // anything else through a converted value. Numbers outside the fields raise 10501
  // (source) and 10502 (destination); a BLOB and a non-BLOB field 30605; nothing is
  // written then.
  void CopyFieldValue(std::int32_t SrcFieldNo, bool DirectAccess, std::int32_t DestFieldNo,
                      TQDBCursor& DestCursor) override;
  // Both fields uncompressed BLOBs (visible numbers) of tables of database files that
  // no other process shares, and a value that is neither null nor empty, whose stored
  // length is its length and which starts with no picture header. A value that cannot
  // be read so is left to the stream copy, which reports why.
  bool CopyStoredBLOB(std::int32_t SrcFieldNo, std::int32_t DestFieldNo, TQDBCursor& DestCursor) override;

  // Every field null and zero; with InsertMode the column defaults (not for TEMP).
  void InternalInitRecord(std::uint8_t* RecordBuffer, bool InsertMode) override;
  void FreeRecordBuffer(std::uint8_t*& Buffer) override;
  std::int64_t GetRecordCount() override;
  // Reads into the current record buffer, whose record ID bytes then hold the record read.
  TQDBGetRecordResult GetRecordBuffer(TQDBGetRecordMode GetRecordMode) override;
  void SetRecNo(std::int64_t Value) override;
  std::int64_t GetRecNo() override;
  // By the active index, then by record ID; an unreadable record counts as first
  // (RecordID1) or last (RecordID2).
  int CompareRecordsOrder(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalInsert() override {}
  // -9 on a table of TEMP; on a database file's table -13, -12, and -6 or -4 when the
  // record, read again once locked, is gone or no longer the one shown.
  void InternalEdit() override;
  void InternalCancel(bool ToInsert) override;
  // -1, -2, -4, -6, -8 (with FErrorMessage) and -13.
  void InternalPost(bool ToInsert) override;
  // -3, -5, -7, -12, -13, and -10 on a table of TEMP.
  void InternalDelete() override;
  bool IsRecordLocked() override;

  void ApplyDistinct(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                     const plat::TStrings& CaseSensitivityList) override;
  // Parses into a new expression and swaps it in only when the text parses: a text that
  // fails leaves the previous filter in force, and the parse error passes on.
  void ActivateFilters(const std::string& FilterText, bool CaseInsensitive, bool PartialKey) override;
  void DeactivateFilters() override;
  bool Locate(const std::string& KeyFields, const plat::TVariant& KeyValues, bool CaseInsensitive,
              bool PartialKey) override;
  // Positions on the record FKeyBuffer's first FKeyFieldCount fields find in the active
  // index; nothing is read.
  bool FindKey(TQDBSearchCondition SearchCondition) override;
  bool IsAnyRecordMatchCondition(const std::string& FieldName, TQDBDataOperator Operator,
                                 const TQDBVariant& Value) override;

  // 10110 "Invalid field number - FieldNo = %d, FieldCount = %d", 10113 "Nil pointer
  // occured" on a closed cursor, 10115 "BLOB field already opened. FieldNo = %d,
  // FieldName = %s" for a second writing stream on one field.
  TQDBStream* InternalCreateBlobStream(bool ToInsert, bool ToEdit, std::int32_t FieldNo, TQDBBLOBOpenMode OpenMode,
                                       bool CanDoGetRecordBuffer) override;
  // On a database file shared with other processes the stream is made under ltS
  // (2250 tries 40 ms apart), after reading a browsed record again when no stream is
  // open; nullptr when the lock or the record cannot be had.
  //
  // Closes every stream of the field, writing the writing ones into the current record
  // buffer; a dataset stream over one is detached, never freed. 10118 for a bad field
  // number, 10119 on a closed cursor.
  void InternalCloseBLOB(std::int32_t FieldNo) override;
  // Closes the writing streams (WriteOnly) or all of them, writing as above, in one pass.
  void ClearBLOBStreams(bool WriteOnly) override;
  std::int64_t LastAutoincValue(std::int32_t FieldNo) override;
  // The table's own counter of autoincrement field FieldNo, and raising it (never
  // lowering) so that a copy of the table goes on where the original stopped.
  std::int64_t TableLastAutoincValue(std::int32_t FieldNo);
  void RaiseLastAutoincValue(std::int32_t FieldNo, std::int64_t Value);
  // Outside a transaction a batch holds back a database file table's writes until
  // EndBatchUpdate writes them or CancelBatchUpdate drops them. Both end the batch also
  // inside a transaction, which then keeps the pages for its commit or rollback.
  // PendingBytes: the bytes of the pages the connection holds back in the table's
  // file (0 for a table kept in memory).
  std::int64_t PendingBytes() const;
  void BeginBatchUpdate() override;
  void EndBatchUpdate() override;
  void CancelBatchUpdate() override;
  // Whether the current record meets every constraint; raises nothing for a violation.
  bool CheckConstraints(bool ToInsert) override;

  TQDBTableData* GetTableData() const override { return FTableData; }

private:
  TQDBLocalSession& Session() const;
  // Takes the connection's database object: 20151 "Pointer is nil" when not connected.
  TQDBDatabaseData& RefreshDatabaseData();
  // The open table object, or ErrorCode "Nil pointer occured".
  TQDBTableData& OpenTableData(std::int32_t ErrorCode) const;
  // A BLOB's stored data from this cursor's current record into DestCursor's (physical
  // field numbers); 10504 / 10505 "Nil pointer occured" when either has no table.
  void CopyBLOBData(std::int32_t SrcFieldNo, TQDBCursor& DestCursor, std::int32_t DestFieldNo);
  // Use(Descriptor, Data) over the stored data of the current record's BLOB field
  // FieldNo (physical number), let go however Use ends; Use's result.
  template <class Use>
  auto WithStoredBLOB(std::int32_t FieldNo, Use use);
  // Whether physical field FieldNo is an uncompressed BLOB of a database file's table
  // that no other process shares: its stored bytes are its value.
  bool IsPlainOwnBLOB(std::int32_t FieldNo) const;
  // The table object of a new table made from the definitions; one whose creation
  // failed is freed. 20151 "Pointer is nil" when the database gives none.
  TQDBTableData& MakeTable(TQDBDatabaseData& Database, TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                           TQDBConstraintDefs& ConstraintDefs);
  // Closes the cursor and finds the table object of an existing table: NotFoundCode
  // "Table '%s' not found", NoObjectCode "Table not found, table name = %s".
  TQDBTableData& ExistingTableData(TQDBDatabaseData& Database, std::int32_t NotFoundCode, std::int32_t NoObjectCode);
  bool IsTemporaryTable() const;
  bool IsBuiltInDatabase() const;
  // Drops the connection's last autoincrement values of the table's fields.
  void ForgetLastAutoincValues(TQDBTableData& Table);
  // The database file's table object of the open table, or nullptr.
  TQDBDiskTableData* DiskTable() const;
  // Frees a database file's table object that no cursor has open.
  static void ReleaseIfUnused(TQDBTableData& Table);
  // The table object found (made in design mode from the given definitions) and
  // opened for the cursor, with the open's tries and errors.
  void TakeTableData(TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs, TQDBConstraintDefs& ConstraintDefs);
  // Binds the cursor to the table object, which has already counted it as a user; the
  // field and constraint definitions and the record buffers are made anew unless they
  // were kept from a suspend of the same definition.
  void FinishOpen(bool DefinitionsKept = false);
  // The two halves of CloseTable: the table object let go (its lock and its count of
  // the cursor), then the cursor's copies of the definitions and its record buffers.
  void LetTableDataGo();
  void ForgetDefinitions();
  void RefreshIndexAndConstraintDefs();
  void AllocateOwnBuffers();
  void FreeOwnBuffers();
  TQDBPageItemID RecordIDInBuffer(const std::uint8_t* RecordBuffer) const;
  void WriteRecordID(std::uint8_t* RecordBuffer, TQDBPageItemID RecordID) const;
  bool AssignAutoincsAndCheck(bool ToInsert);
  // The stored form of the record the current buffer shows; false, with MissingCode
  // left, when it can no longer be read.
  bool ReadStoredRecord(TQDBMemoryBlock& Stored, std::int32_t MissingCode);
  // The table lock of the kind, then the current record's lock, for an edit or a
  // delete: false, with FErrorCode -13 or -12, when one is not granted.
  bool LockTableAndRecord(TQDBRecordChangeLocks& Locks, TQDBLockType Kind);
  // FErrorCode -6 or -4 when the stored record is gone or differs from the one shown.
  void CheckRecordUnchanged();
  // The post under the table lock: autoincrement values, constraints, the write.
  void PostBody(bool ToInsert);
  // KeysSearched: the constraint check searched the unique indexes for the new keys.
  void PostNewRecord(bool KeysSearched);
  void PostChangedRecord();
  void DeleteCurrentRecord();
  // The physical field of a visible one: ErrorCode "Invalid field number ..." outside.
  std::int32_t PhysicalBLOBField(std::int32_t FieldNo, std::int32_t ErrorCode) const;
  // The BLOB stream over the visible field FieldNo, appended to FBLOBStreams; nullptr
  // when the table gives none.
  TQDBStream* CreateBLOBStream(bool ToInsert, std::int32_t FieldNo, TQDBBLOBOpenMode OpenMode);
  // Reads the current record again from its address, the position kept; false when it
  // can no longer be read.
  bool RereadCurrentRecord();
  // Detaches a writing stream's user, writes the stream into the current record buffer
  // and frees it.
  void CloseBLOBStream(std::size_t Index);
  // Detaches every stream's user and frees the streams unwritten.
  void DiscardBLOBStreams() noexcept;
  // Ends a batch, writing (Apply) or dropping its changes unless a transaction holds them.
  void FinishBatchUpdate(bool Apply);
  void FreeFilterExpression();
  std::string MapProjectedName(const std::string& Name) const;
  std::unique_ptr<plat::TStringList> PhysicalFieldNames(const plat::TStrings& FieldNamesList) const;

  TQDBTableData* FTableData = nullptr;        // not owned
  TQDBDatabaseData* FDatabaseData = nullptr;  // not owned
  // What FFilterExpression points at.
  std::unique_ptr<TQDBBaseExpression> FOwnFilterExpression;
  // The cursor's own current and edit buffers (see above).
  std::uint8_t* FOwnRecordBuffer = nullptr;
  std::uint8_t* FOwnEditBuffer = nullptr;
  // The definition the table had when SuspendTable let it go; 0 while not suspended.
  std::uint64_t FSuspendedGeneration = 0;
};

// Raised by the operations this cursor does not serve yet.
[[noreturn]] void RaiseNotImplemented();

}  // namespace qdb
