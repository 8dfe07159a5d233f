#pragma once
// TestTable and TestDatabase: a table variant and a database for the storage tests.
// Records lie in memory (MemoryRecordManager) or on the pages of the database's page
// cache (PagedRecordManager); indexes are PagedIndex objects; navigation goes through
// the planner's double. A fault plan shared by the record manager and the indexes
// makes a chosen change fail.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "engine/storage/tables/QDBTableData.h"
#include "tests/engine/storage/tables/doubles/FaultPlan.h"
#include "tests/engine/storage/tables/doubles/MemoryRecordManager.h"
#include "tests/engine/storage/tables/doubles/MemoryStore.h"
#include "tests/engine/storage/tables/doubles/PagedIndex.h"
#include "tests/engine/storage/tables/doubles/PagedRecordManager.h"
#include "tests/engine/storage/tables/doubles/TestPlanner.h"

namespace qdb::test {

// Memory: records in memory, no pages. Paged: records and indexes on pages (up to
// about a thousand records). Large: records in memory, indexes on pages.
enum class RecordStore { Memory, Paged, Large };

class TestDatabase;

class TestTable : public TQDBTableData {
public:
  TestTable(TestDatabase& Database, const std::string& TableName);

  void CreateRecordManager() override {
    if (FStore != RecordStore::Paged)
      FRecordManager = std::make_unique<MemoryRecordManager>(GetMemoryRecordSize());
    else
      FRecordManager = std::make_unique<PagedRecordManager>(*FPageManager, GetMemoryRecordSize(), FFaults);
  }
  void CreateTable(TQDBCursor* Cursor, TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                   TQDBConstraintDefs& ConstraintDefs) override {
    FFieldManager = std::make_unique<TQDBBaseFieldManager>(this);
    CreateFieldManager(FieldDefs);
    FIndexManager = std::make_unique<TQDBBaseIndexManager>(*this, FTempPages, IndexFactory());
    CreateIndexManager(IndexDefs);
    FConstraintManager = std::make_unique<TQDBBaseConstraintManager>(*this);
    CreateConstraintManager(ConstraintDefs);
    CreateRecordManager();
    if (Cursor != nullptr) FIndexManager->CreateIndexesByIndexDefs(*Cursor);
  }
  // Records in memory are numbered by their slots.
  std::int64_t GetRecordBitmapSize(std::int32_t) override {
    return FStore == RecordStore::Paged ? 0 : static_cast<MemoryRecordManager&>(*FRecordManager).SlotCount();
  }
  std::int64_t RecordIDToBitNo(TQDBPageItemID RecordID) override { return RecordID.PageNo; }
  TQDBPageItemID BitNoToRecordID(std::int64_t BitNo) override { return {static_cast<std::int32_t>(BitNo), 0}; }
  void WriteBLOBFieldToRecordBuffer(TQDBCursor&, std::int32_t, TQDBStream&) override { NotUsed(); }
  std::unique_ptr<TQDBStream> InternalCreateBlobStream(TQDBCursor&, bool, std::int32_t, TQDBBLOBOpenMode) override {
    NotUsed();
  }
  void GetDirectBlobData(TQDBCursor&, std::int32_t, std::uint8_t*, TQDBPartialTemporaryBLOBDescriptor&,
                         std::uint8_t*&) override {
    NotUsed();
  }
  void SetDirectBlobData(TQDBCursor&, std::int32_t, std::uint8_t*, TQDBPartialTemporaryBLOBDescriptor&,
                         std::uint8_t*&) override {
    NotUsed();
  }
  void FreeDirectBlobData(TQDBCursor&, std::int32_t, std::uint8_t*, TQDBPartialTemporaryBLOBDescriptor&,
                          std::uint8_t*&) override {
    NotUsed();
  }
  bool InsertRecord(TQDBCursor& Cursor) override { return StoreNewRecord(Cursor, {10010, 10018}); }
  bool DeleteRecord(TQDBCursor& Cursor) override { return RemoveRecord(Cursor, {10013, 10017}); }
  bool UpdateRecord(TQDBCursor& Cursor) override { return StoreChangedRecord(Cursor, {10014, 10017}); }
  // The RecNo-th record in physical order.
  void InternalSetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) override {
    TQDBMemoryBlock record(GetMemoryRecordSize());
    TQDBNavigationInfo info;
    info.GetRecordMode = grmNext;
    info.RecordBuffer = record.Data();
    info.FirstPosition = true;
    for (std::int64_t n = 0; n < RecNo; ++n) FRecordManager->GetRecordBuffer(Cursor.SessionID(), info);
    Cursor.CurrentRecordID = info.RecordID;
  }
  std::int64_t InternalGetRecNo(TQDBCursor& Cursor) override {
    TQDBMemoryBlock record(GetMemoryRecordSize());
    TQDBNavigationInfo info;
    info.GetRecordMode = grmNext;
    info.RecordBuffer = record.Data();
    info.FirstPosition = true;
    for (std::int64_t n = 1;; ++n) {
      FRecordManager->GetRecordBuffer(Cursor.SessionID(), info);
      if (info.GetRecordResult != grrOK) return -1;
      if (info.RecordID == Cursor.CurrentRecordID) return n;
    }
  }
  std::int64_t InternalGetRecordCount(TQDBCursor&) override { return FRecordManager->FRecordCount; }
  std::int64_t LastAutoincValue(std::int32_t FieldNo, TQDBBaseSession& Session) override {
    return FFieldManager->GetLastAutoinc(Session, FieldNo);
  }

  int ReloadCalls = 0;

protected:
  bool CachedPagesOwnTheirBuffers() const override;
  void ReloadCounters(std::int32_t SessionID) override {
    ++ReloadCalls;
    if (FStore == RecordStore::Paged) static_cast<PagedRecordManager&>(*FRecordManager).ReloadCounters(SessionID);
  }

private:
  [[noreturn]] static void NotUsed() { throw EQDBException(99002, "Not used by the tests"); }
  TQDBIndexFactory& IndexFactory();

  TestDatabase& FDatabase;
  RecordStore FStore;
  FaultPlan& FFaults;
  TQDBPageManager* FTempPages;
  PagedIndexFactory FIndexFactory;
};

class TestDatabase : public TQDBDatabaseData {
public:
  explicit TestDatabase(RecordStore Store = RecordStore::Paged) : FStore(Store) {
    SetPageManager(std::make_unique<MemoryStore>());
  }

  std::int32_t GetNewObjectId() override { return ++FLastObjectId; }
  MemoryStore& Pages() { return static_cast<MemoryStore&>(*PageManager()); }
  RecordStore Store() const { return FStore; }
  TestTable& Table(const std::string& Name) {
    for (TQDBTableData* table : TableDataList())
      if (table->TableName() == Name) return static_cast<TestTable&>(*table);
    throw EQDBException(99004, "No such table");
  }

  FaultPlan Faults;
  MemoryStore TempPages;
  // The search planner of new tables when set; the planner's double otherwise.
  std::function<std::unique_ptr<TQDBSearchPlanner>(TQDBTableData&)> PlannerFactory;
  // The indexes' maker when set (the B-tree indexes); PagedIndex objects otherwise.
  TQDBIndexFactory* IndexFactory = nullptr;
  // False: the store changes its pages in place, so a failed change is undone step by
  // step even outside a transaction.
  bool PagesOwnBuffers = true;

protected:
  TQDBTableData* CreateTableData(const TQDBCursor& Cursor) override {
    return AddTableData(std::make_unique<TestTable>(*this, Cursor.FTableName));
  }

private:
  RecordStore FStore;
  std::int32_t FLastObjectId = 0;
};

inline TestTable::TestTable(TestDatabase& Database, const std::string& TableName)
    : TQDBTableData(Database),
      FDatabase(Database),
      FStore(Database.Store()),
      FFaults(Database.Faults),
      FTempPages(&Database.TempPages),
      FIndexFactory(Database.Faults) {
  SetTableName(TableName);
  if (FStore != RecordStore::Memory) SetPageManager(Database.PageManager());
  SetSearchPlanner(Database.PlannerFactory ? Database.PlannerFactory(*this) : std::make_unique<TestPlanner>(*this));
}

inline TQDBIndexFactory& TestTable::IndexFactory() {
  return FDatabase.IndexFactory != nullptr ? *FDatabase.IndexFactory : FIndexFactory;
}

inline bool TestTable::CachedPagesOwnTheirBuffers() const { return FDatabase.PagesOwnBuffers; }

}  // namespace qdb::test
