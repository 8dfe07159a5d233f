#pragma once
// The in-memory database of the storage tests, with the component layer's doubles
// registered and one session connected: Recipes (the tables tests' four fields, plus
// Picture, a BLOB) indexed by ID (primary) and by Name, driven through the test cursor.
// Its index objects are B-tree indexes that a fault plan can make fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "engine/storage/memory/QDBMemoryDatabaseData.h"
#include "engine/storage/memory/QDBMemoryTableData.h"
#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/engine/storage/tables/doubles/FaultPlan.h"

namespace qdb::test {

constexpr std::int32_t fPicture = 4;

// A B-tree index whose record changes count in a fault plan first.
class FaultingBTreeIndex : public TQDBBTreeRecordIndex {
public:
  FaultingBTreeIndex(TQDBBaseIndexManager& IndexManager, FaultPlan& Faults)
      : TQDBBTreeRecordIndex(IndexManager), FFaults(Faults) {}
  void InsertRecord(TQDBCursor& Cursor) override {
    FFaults.Step();
    TQDBBTreeRecordIndex::InsertRecord(Cursor);
  }
  void DeleteRecord(TQDBCursor& Cursor) override {
    FFaults.Step();
    TQDBBTreeRecordIndex::DeleteRecord(Cursor);
  }
  void UpdateRecord(TQDBCursor& Cursor, bool BeforeNewRecordIsStored) override {
    FFaults.Step();
    TQDBBTreeRecordIndex::UpdateRecord(Cursor, BeforeNewRecordIsStored);
  }

private:
  FaultPlan& FFaults;
};

class FaultingIndexFactory : public TQDBIndexFactory {
public:
  explicit FaultingIndexFactory(FaultPlan& Faults) : FFaults(Faults) {}
  std::unique_ptr<TQDBIndex> CreateIndexObject(TQDBBaseIndexManager& IndexManager) override {
    return std::make_unique<FaultingBTreeIndex>(IndexManager, FFaults);
  }

private:
  FaultPlan& FFaults;
};

// The factory outlives the table, whose destructor still opens indexes to drop them.
class FaultingMemoryTable : public TQDBMemoryTableData {
public:
  FaultingMemoryTable(TQDBDatabaseData& Database, FaultingIndexFactory& Factory)
      : TQDBMemoryTableData(Database, TQDBMemoryDatabaseData::kAllocRecordsBy), FFactory(Factory) {}

protected:
  TQDBIndexFactory& IndexFactory() override { return FFactory; }

private:
  FaultingIndexFactory& FFactory;
};

class FaultingMemoryDatabase : public TQDBMemoryDatabaseData {
public:
  FaultPlan Faults;
  FaultingIndexFactory Factory{Faults};

  ~FaultingMemoryDatabase() override {
    while (!TableDataList().empty()) delete TableDataList().front();
  }

protected:
  TQDBTableData* CreateTableData(const TQDBCursor& Cursor) override {
    auto table = std::make_unique<FaultingMemoryTable>(*this, Factory);
    table->SetTableName(Cursor.FTableName);
    return AddTableData(std::move(table));
  }
};

inline void AddPictureField(TQDBFieldDefs& Fields) {
  TQDBFieldDef& picture = Fields.AddCreated();
  picture.SetName("Picture");
  picture.SetFieldDefDataType(aftBlob, 0);
}

struct MemoryTableFixture {
  MemoryTableFixture() {
    Session.Connect(*Database);
    Other.Connect(*Database);
  }
  ~MemoryTableFixture() {
    Cursors.clear();
    Database.reset();
  }

  static void AddRecipeIndexes(TQDBIndexDefs& Indexes) {
    AddIndexDef(Indexes, "ByID", {"ID"}, true, true);
    AddIndexDef(Indexes, "ByName", {"Name"});
  }
  // Creates Recipes and opens a cursor on it in Session.
  TestCursor& CreateRecipes(bool WithIndexes = true) {
    auto cursor = std::make_unique<TestCursor>(Session, "Recipes");
    AddRecipeFields(cursor->FFieldDefs);
    AddPictureField(cursor->FFieldDefs);
    AddRecipeConstraints(cursor->FConstraintDefs);
    if (WithIndexes) AddRecipeIndexes(cursor->FIndexDefs);
    cursor->Open();
    return *Cursors.emplace_back(std::move(cursor));
  }
  TestCursor& OpenCursor(TestSession& aSession) {
    auto cursor = std::make_unique<TestCursor>(aSession, "Recipes");
    cursor->Open();
    return *Cursors.emplace_back(std::move(cursor));
  }
  TQDBMemoryTableData& Table() { return static_cast<TQDBMemoryTableData&>(Cursors.front()->Table()); }
  TQDBMemoryRecordManager& Records() { return Table().MemoryRecords(); }

  // The BLOB stream of a field of the cursor's current record.
  static std::unique_ptr<TQDBStream> OpenBLOB(TestCursor& Cursor, TQDBBLOBOpenMode Mode) {
    return Cursor.Table().InternalCreateBlobStream(Cursor, false, fPicture, Mode);
  }
  // Writes Value as the picture of the cursor's current buffer.
  static void WritePicture(TestCursor& Cursor, const std::string& Value) {
    std::unique_ptr<TQDBStream> stream = OpenBLOB(Cursor, bomWrite);
    if (!Value.empty()) stream->Write(Value.data(), static_cast<std::int32_t>(Value.size()));
    stream->SetModified(true);
    Cursor.Table().WriteBLOBFieldToRecordBuffer(Cursor, fPicture, *stream);
  }
  static std::string ReadPicture(TestCursor& Cursor) {
    std::unique_ptr<TQDBStream> stream = OpenBLOB(Cursor, bomRead);
    std::string value(static_cast<std::size_t>(stream->Size()), '\0');
    if (!value.empty()) stream->Read(value.data(), static_cast<std::int32_t>(value.size()));
    return value;
  }
  static bool InsertRecipe(TestCursor& Cursor, const std::string& Name, std::int32_t Code,
                           const std::string& Picture = "") {
    Cursor.Insert([&] {
      SetText(Cursor, fName, Name);
      SetInt(Cursor, fRating, 1);
      SetInt(Cursor, fCode, Code);
      if (!Picture.empty()) WritePicture(Cursor, Picture);
    });
    return Cursor.FErrorCode == 0;
  }
  // Names of the records in the cursor's order.
  static std::vector<std::string> Names(TestCursor& Cursor) {
    std::vector<std::string> names;
    Cursor.InternalFirst();
    while (Cursor.GetRecordBuffer(grmNext) == grrOK) names.push_back(GetText(Cursor, fName));
    return names;
  }
  // Positions the cursor on the record with that code, read.
  static void Seek(TestCursor& Cursor, std::int32_t Code) {
    Cursor.InternalFirst();
    while (Cursor.GetRecordBuffer(grmNext) == grrOK)
      if (GetInt(Cursor, fCode) == Code) return;
    FAIL() << "no record with code " << Code;
  }

  // The record IDs in the order of an index, and those of a scan sorted by that index's
  // field: equal when the index is in step with the records.
  std::vector<std::int32_t> SlotsInIndexOrder(const std::string& IndexName) {
    TestCursor& reader = OpenCursor(Other);
    reader.SetIndexName(IndexName);
    std::vector<std::int32_t> slots;
    reader.InternalFirst();
    while (reader.GetRecordBuffer(grmNext) == grrOK) slots.push_back(reader.CurrentRecordID.PageNo);
    CloseLast();
    return slots;
  }
  std::vector<std::int32_t> SlotsSortedBy(std::int32_t FieldNo) {
    TestCursor& reader = OpenCursor(Other);
    reader.FPhysicalOrder = true;
    std::vector<std::pair<std::string, std::int32_t>> rows;
    reader.InternalFirst();
    while (reader.GetRecordBuffer(grmNext) == grrOK) {
      const std::string key = FieldNo == fName ? GetText(reader, fName) : std::to_string(100000 + GetInt(reader, fID));
      rows.emplace_back(key, reader.CurrentRecordID.PageNo);
    }
    CloseLast();
    std::sort(rows.begin(), rows.end());
    std::vector<std::int32_t> slots;
    for (const auto& row : rows) slots.push_back(row.second);
    return slots;
  }
  void ExpectIndexesMatchRecords() {
    EXPECT_EQ(SlotsInIndexOrder("ByID"), SlotsSortedBy(fID));
    EXPECT_EQ(SlotsInIndexOrder("ByName"), SlotsSortedBy(fName));
  }
  void CloseLast() {
    Cursors.back()->CloseTable();
    Cursors.pop_back();
  }

  RegisteredServices Services;
  std::unique_ptr<FaultingMemoryDatabase> Database = std::make_unique<FaultingMemoryDatabase>();
  TestSession Session;
  TestSession Other;
  std::vector<std::unique_ptr<TestCursor>> Cursors;
};

}  // namespace qdb::test
