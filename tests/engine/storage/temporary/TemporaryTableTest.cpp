#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/streams/QDBMemoryStream.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/tables/QDBPartialTemporaryBLOBDescriptor.h"
#include "engine/storage/temporary/QDBTemporaryRecordManager.h"
#include "tests/engine/storage/search/doubles/ScriptedExpression.h"
#include "tests/engine/storage/temporary/TemporaryTableFixture.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Positions the cursor on its RecNo-th row and reads it.
void GoTo(TestCursor& Cursor, std::int64_t RecNo) {
  Cursor.SetRecNo(RecNo);
  ASSERT_EQ(Cursor.GetRecordBuffer(grmCurrent), grrOK);
}

TEST(TemporaryTableTest, TemporaryDatabaseIsNamedTempAndNumbersItsObjectsFromOne) {
  TemporaryTableFixture t;
  EXPECT_EQ(t.Database.DatabaseName(), "TEMP");
  EXPECT_EQ(t.Session.SessionID, 0);
  const std::int32_t first = t.Database.GetNewObjectId();
  EXPECT_EQ(t.Database.GetNewObjectId(), first + 1);
}

TEST(TemporaryTableTest, RefusesATableWithoutFields) {
  TemporaryTableFixture t;
  TestCursor cursor(t.Session, "Empty");
  TQDBTableData* table = t.Database.FindOrCreateTableData(cursor);
  TQDBFieldDefs fields;
  TQDBIndexDefs indexes;
  TQDBConstraintDefs constraints;
  EXPECT_QDB_ERROR(table->CreateTable(&cursor, fields, indexes, constraints), 10132,
                   "Error creating table - no fields were specified - Native error: 10132");
}

// Rows are appended and read back in physical and in each index's order; they are
// never changed or deleted.
TEST(TemporaryTableTest, AppendsRowsAndRefusesToChangeOrDeleteThem) {
  TemporaryTableFixture t;
  auto cursor = t.CreateResults();
  ASSERT_TRUE(t.Insert(*cursor, "b", 2));
  ASSERT_TRUE(t.Insert(*cursor, "c", 1));
  ASSERT_TRUE(t.Insert(*cursor, "a", 3));
  EXPECT_EQ(t.Rows(*cursor), (std::vector<std::string>{"b/2", "c/1", "a/3"}));
  EXPECT_EQ(t.Rows(*cursor, "idxCode"), (std::vector<std::string>{"c/1", "b/2", "a/3"}));
  EXPECT_EQ(t.Rows(*cursor, "idxName"), (std::vector<std::string>{"a/3", "b/2", "c/1"}));

  cursor->SetIndexName("");
  cursor->InternalFirst();
  ASSERT_EQ(cursor->GetRecordBuffer(grmNext), grrOK);
  cursor->Edit([&] { SetInt(*cursor, rCode, 9); });
  EXPECT_EQ(cursor->FErrorCode, -2);
  ASSERT_EQ(cursor->GetRecordBuffer(grmCurrent), grrOK);
  cursor->InternalDelete();
  EXPECT_EQ(cursor->FErrorCode, -3);
  EXPECT_EQ(t.Rows(*cursor), (std::vector<std::string>{"b/2", "c/1", "a/3"}));
  EXPECT_EQ(cursor->GetRecordCount(), 3);
}

// A record number is its position in the table: RecNo 0 and 1 both select record 0.
TEST(TemporaryTableTest, RecordNumbersArePositions) {
  TemporaryTableFixture t;
  auto cursor = t.CreateResults(false);
  for (std::int32_t n = 0; n < 6; ++n) ASSERT_TRUE(t.Insert(*cursor, "r" + std::to_string(n), n));
  TQDBTableData& table = cursor->Table();
  const struct {
    std::int64_t RecNo;
    std::int32_t Code;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {5, 4}, {6, 5}};
  for (const auto& c : cases) {
    table.InternalSetRecNo(*cursor, c.RecNo);
    ASSERT_EQ(cursor->GetRecordBuffer(grmCurrent), grrOK);
    EXPECT_EQ(GetInt(*cursor, rCode), c.Code) << c.RecNo;
  }
  table.InternalSetRecNo(*cursor, 5);
  EXPECT_EQ(table.InternalGetRecNo(*cursor), 5);
  GoTo(*cursor, 3);
  EXPECT_EQ(cursor->GetRecNo(), 3);
  EXPECT_EQ(GetInt(*cursor, rCode), 2);
  cursor->InternalLast();
  std::vector<std::int32_t> backwards;
  while (cursor->GetRecordBuffer(grmPrior) == grrOK) backwards.push_back(GetInt(*cursor, rCode));
  EXPECT_EQ(backwards, (std::vector<std::int32_t>{5, 4, 3, 2, 1, 0}));
}

// Values of every size come back as written: none, small, several blocks, compressed,
// and past the 1 MB at which the BLOB file moves into a temporary file.
TEST(TemporaryTableTest, BLOBValuesRoundTrip) {
  const struct {
    std::size_t Size;
    TQDBCompressionAlgorithm Algorithm;
    std::int32_t BlockSize;
  } cases[] = {{0, acaNone, 102400},  {1, acaNone, 102400},     {5000, acaNone, 1024},
               {5000, acaZLIB, 1024}, {300000, acaZLIB, 65536}, {1500000, acaNone, 102400}};
  for (const auto& c : cases) {
    TemporaryTableFixture t;
    auto cursor = std::make_unique<TestCursor>(t.Session, "Results");
    AddResultFields(cursor->FFieldDefs);
    cursor->FFieldDefs.GetFieldDef(rPicture).SetBLOBCompressionAlgorithm(c.Algorithm);
    cursor->FFieldDefs.GetFieldDef(rPicture).SetBLOBCompressionMode(c.Algorithm == acaNone ? 0 : 6);
    cursor->FFieldDefs.GetFieldDef(rPicture).SetBLOBBlockSize(c.BlockSize);
    cursor->Open();
    const std::vector<std::uint8_t> before = Bytes(100, 1);
    const std::vector<std::uint8_t> picture = Bytes(c.Size, 2);
    ASSERT_TRUE(t.Insert(*cursor, "before", 1, &before));
    ASSERT_TRUE(t.Insert(*cursor, "value", 2, &picture));
    GoTo(*cursor, 2);
    EXPECT_EQ(IsFieldNull(cursor->FCurrentRecordBuffer, rPicture), c.Size == 0) << c.Size;
    EXPECT_EQ(t.ReadPicture(*cursor), picture) << c.Size;
    GoTo(*cursor, 1);
    EXPECT_EQ(t.ReadPicture(*cursor), before) << c.Size;

    // The direct form carries the region as it is, into another row.
    GoTo(*cursor, 2);
    TQDBPartialTemporaryBLOBDescriptor direct;
    std::uint8_t* region = nullptr;
    TQDBTableData& table = cursor->Table();
    table.GetDirectBlobData(*cursor, rPicture, cursor->FCurrentRecordBuffer, direct, region);
    EXPECT_EQ(direct.UncompressedSize, static_cast<std::int64_t>(c.Size));
    if (c.Algorithm == acaNone) {
      EXPECT_EQ(direct.CompressedSize, static_cast<std::int64_t>(c.Size));
    }
    cursor->Insert([&] {
      SetText(*cursor, rName, "copy");
      table.SetDirectBlobData(*cursor, rPicture, cursor->FCurrentRecordBuffer, direct, region);
    });
    table.FreeDirectBlobData(*cursor, rPicture, cursor->FCurrentRecordBuffer, direct, region);
    EXPECT_EQ(region, nullptr);
    GoTo(*cursor, 3);
    EXPECT_EQ(t.ReadPicture(*cursor), picture) << c.Size;
    EXPECT_TRUE(t.Folder.Entries().empty());
  }
}

// Every write appends an entry: the record refers to the last one, also for a stream
// opened to insert (a record being inserted reads back what was written into it); a
// stream opened to write starts empty; an unmodified stream changes nothing.
TEST(TemporaryTableTest, EveryBLOBWriteAppendsAnEntry) {
  TemporaryTableFixture t;
  auto cursor = t.CreateResults(false);
  TQDBStream& file = t.Table().BLOBFile()->Stream();
  const std::vector<std::uint8_t> first = Bytes(300, 3);
  const std::vector<std::uint8_t> second = Bytes(200, 4);
  cursor->Insert([&] {
    SetText(*cursor, rName, "twice");
    t.WritePicture(*cursor, first);
    EXPECT_EQ(file.Size(), 20 + 300);
    t.WritePicture(*cursor, second);
    EXPECT_EQ(file.Size(), 20 + 300 + 20 + 200);
  });
  ASSERT_EQ(cursor->FErrorCode, 0);
  GoTo(*cursor, 1);
  EXPECT_EQ(t.ReadPicture(*cursor), second);
  EXPECT_EQ(t.ReadPicture(*cursor, true), second);
  std::unique_ptr<TQDBStream> unchanged = cursor->Table().InternalCreateBlobStream(*cursor, false, rPicture, bomRead);
  cursor->Table().WriteBLOBFieldToRecordBuffer(*cursor, rPicture, *unchanged);
  EXPECT_EQ(file.Size(), 20 + 300 + 20 + 200);
  std::unique_ptr<TQDBStream> emptied = cursor->Table().InternalCreateBlobStream(*cursor, false, rPicture, bomWrite);
  EXPECT_EQ(emptied->Size(), 0);
  emptied->SetModified(true);
  cursor->Table().WriteBLOBFieldToRecordBuffer(*cursor, rPicture, *emptied);
  EXPECT_TRUE(IsFieldNull(cursor->FCurrentRecordBuffer, rPicture));
}

// A record whose BLOB offset points anywhere but at an entry gets a clear error, both
// through a stream and directly, and the values of other rows stay readable.
TEST(TemporaryTableTest, DamagedBLOBOffsetsAreRefused) {
  TemporaryTableFixture t;
  auto cursor = t.CreateResults(false);
  const std::vector<std::uint8_t> picture = Bytes(100, 8);
  ASSERT_TRUE(t.Insert(*cursor, "a", 1, &picture));
  ASSERT_TRUE(t.Insert(*cursor, "b", 2, &picture));
  const std::int64_t fileSize = t.Table().BLOBFile()->Stream().Size();
  ASSERT_EQ(fileSize, 2 * 120);
  const struct {
    std::int64_t Offset;
    std::string Stream;
    std::string Direct;
  } cases[] = {
      {fileSize, "Cannot read from stream. Position = 240, Stream size = 240, Block size = 20, Bytes Read = 0",
       "Cannot read from stream. Position = 240, Stream size = 240, Block size = 20, Bytes Read = 0"},
      {fileSize - 10, "Cannot read from stream. Position = 230, Stream size = 240, Block size = 20, Bytes Read = 10",
       "Cannot read from stream. Position = 230, Stream size = 240, Block size = 20, Bytes Read = 10"},
      // Inside the first value: its bytes read as a descriptor with a region longer
      // than the file.
      {40, "", ""},
  };
  TQDBTableData& table = cursor->Table();
  const std::int32_t offsetAt = cursor->FFieldDefs.GetFieldDef(rPicture).MemoryOffset();
  for (const auto& c : cases) {
    GoTo(*cursor, 1);
    std::memcpy(cursor->FCurrentRecordBuffer + offsetAt, &c.Offset, sizeof c.Offset);
    const EQDBException fromStream = Raised([&] { t.ReadPicture(*cursor); });
    EXPECT_EQ(fromStream.NativeError, 10142) << c.Offset;
    if (!c.Stream.empty()) {
      EXPECT_EQ(fromStream.Message(), c.Stream + " - Native error: 10142");
    }
    TQDBPartialTemporaryBLOBDescriptor direct;
    std::uint8_t* region = nullptr;
    const EQDBException fromDirect = Raised(
        [&] { table.GetDirectBlobData(*cursor, rPicture, cursor->FCurrentRecordBuffer, direct, region); });
    EXPECT_EQ(fromDirect.NativeError, 10510) << c.Offset;
    if (!c.Direct.empty()) {
      EXPECT_EQ(fromDirect.Message(), c.Direct + " - Native error: 10510");
    }
    EXPECT_EQ(region, nullptr);
  }
  GoTo(*cursor, 2);
  EXPECT_EQ(t.ReadPicture(*cursor), picture);
}

TEST(TemporaryTableTest, ATableWithoutBLOBFieldsHasNoBLOBFile) {
  TemporaryTableFixture t;
  auto cursor = t.CreateResults(false, false);
  TQDBTableData& table = cursor->Table();
  EXPECT_EQ(t.Table().BLOBFile(), nullptr);
  ASSERT_TRUE(t.Insert(*cursor, "a", 1));
  TQDBPartialTemporaryBLOBDescriptor direct;
  direct.UncompressedSize = 1;
  std::uint8_t* region = nullptr;
  EXPECT_QDB_ERROR(table.InternalCreateBlobStream(*cursor, false, 2, bomRead), 10140,
                   "Nil pointer occured - Native error: 10140");
  TQDBMemoryStream stream;
  EXPECT_QDB_ERROR(table.WriteBLOBFieldToRecordBuffer(*cursor, 2, stream), 10144,
                   "Nil pointer occured - Native error: 10144");
  EXPECT_QDB_ERROR(table.SetDirectBlobData(*cursor, 2, cursor->FCurrentRecordBuffer, direct, region), 10506,
                   "Nil pointer occured - Native error: 10506");
}

// After emptying, a table with BLOB fields has a fresh, empty BLOB file, and new
// values go into it.
TEST(TemporaryTableTest, EmptiedTableTakesNewBLOBValues) {
  TemporaryTableFixture t;
  auto cursor = t.CreateResults();
  const std::vector<std::uint8_t> old = Bytes(5000, 5);
  for (std::int32_t n = 0; n < 3; ++n) ASSERT_TRUE(t.Insert(*cursor, "old", n, &old));
  cursor->EmptyTable();
  ASSERT_NE(t.Table().BLOBFile(), nullptr);
  EXPECT_EQ(t.Table().BLOBFile()->Stream().Size(), 0);
  EXPECT_EQ(cursor->GetRecordCount(), 0);
  const std::vector<std::uint8_t> fresh = Bytes(700, 6);
  ASSERT_TRUE(t.Insert(*cursor, "new", 7, &fresh));
  GoTo(*cursor, 1);
  EXPECT_EQ(t.ReadPicture(*cursor), fresh);
  EXPECT_EQ(t.Rows(*cursor, "idxCode"), (std::vector<std::string>{"new/7"}));
}

// Other cursors learn of rows added and of an emptying: a cursor with a key range
// counts a row another cursor added, and after emptying no cursor counts gone rows.
TEST(TemporaryTableTest, CursorsWithARangeSeeRowsAddedAndEmptied) {
  TemporaryTableFixture t;
  auto writer = t.CreateResults();
  for (std::int32_t n = 0; n < 30; ++n) ASSERT_TRUE(t.Insert(*writer, "r", n));
  auto reader = t.OpenCursor();
  reader->SetIndexName("idxCode");
  const auto low = KeyRecord(reader->FFieldDefs, "Code", 10);
  const auto high = KeyRecord(reader->FFieldDefs, "Code", 20);
  reader->ApplyRange(const_cast<std::uint8_t*>(low.data()), const_cast<std::uint8_t*>(high.data()), 1, 1, false, false);
  EXPECT_EQ(reader->GetRecordCount(), 11);
  ASSERT_TRUE(t.Insert(*writer, "added", 15));
  ASSERT_TRUE(t.Insert(*writer, "outside", 25));
  EXPECT_EQ(reader->GetRecordCount(), 12);
  GoTo(*reader, 7);
  EXPECT_EQ(GetText(*reader, rName), "added");

  writer->EmptyTable();
  EXPECT_EQ(reader->GetRecordCount(), 0);
  reader->InternalFirst();
  EXPECT_EQ(reader->GetRecordBuffer(grmNext), grrEOF);
  ASSERT_TRUE(t.Insert(*writer, "again", 12));
  EXPECT_EQ(reader->GetRecordCount(), 1);
}

// A disk that fills while an insert spills index pages refuses that insert and
// leaves every index equal to the rows; later inserts go on.
TEST(TemporaryTableTest, FailedInsertIsUndoneInEveryIndex) {
  TemporaryTableFixture t(40000);  // no memory page, records in memory
  auto cursor = t.CreateResults(true, false);
  ASSERT_EQ(t.Table().TemporaryPageManager()->MaxMemoryPageCount(), 0);
  std::vector<std::string> rows;
  bool failed = false;
  {
    FileFaults faults;
    faults.Fail(FileFaults::Call::FTruncate, ENOSPC);
    for (std::int32_t n = 0; n < 1000 && !failed; ++n) {
      const std::string name = "name " + std::to_string(1000 + (n * 7919) % 1000);
      try {
        if (t.Insert(*cursor, name, n)) rows.push_back(name + "/" + std::to_string(n));
      } catch (const plat::Exception&) {
        failed = true;
      }
    }
  }
  ASSERT_TRUE(failed);
  ASSERT_GT(rows.size(), 1u);
  ASSERT_TRUE(t.Insert(*cursor, "name 9999", 5000));
  rows.push_back("name 9999/5000");
  EXPECT_EQ(t.Rows(*cursor), rows);
  std::vector<std::string> byName = rows;
  std::sort(byName.begin(), byName.end());
  EXPECT_EQ(t.Rows(*cursor, "idxName"), byName);
  EXPECT_EQ(t.Rows(*cursor, "idxCode").size(), rows.size());
  EXPECT_EQ(cursor->GetRecordCount(), static_cast<std::int64_t>(rows.size()));
  EXPECT_TRUE(t.ReachablePagesNotInUse().empty());
}

// Index pages are applied after every change, inside a transaction too: a rollback
// and a cancel leave every page a tree reaches in use, and the table can be deleted.
TEST(TemporaryTableTest, RollbackAndCancelKeepThePagesTheTreesReach) {
  TemporaryTableFixture t(400000);  // a few memory pages, then file pages
  auto cursor = t.CreateResults(true, false);
  for (std::int32_t n = 0; n < 50; ++n) ASSERT_TRUE(t.Insert(*cursor, "before " + std::to_string(n), n));
  t.Session.StartTransaction();
  for (std::int32_t n = 50; n < 600; ++n) ASSERT_TRUE(t.Insert(*cursor, "inside " + std::to_string(n), n));
  EXPECT_EQ(t.Table().TemporaryPageManager()->FindSession(0)->DirtyPages.Count(), 0);
  t.Session.Rollback();
  t.Table().CancelChanges(0, false);
  EXPECT_TRUE(t.ReachablePagesNotInUse().empty());
  EXPECT_GT(t.Table().TemporaryPageManager()->AllocatedPageCount(),
            t.Table().TemporaryPageManager()->MaxMemoryPageCount());
  for (std::int32_t n = 600; n < 700; ++n) ASSERT_TRUE(t.Insert(*cursor, "after " + std::to_string(n), n));
  EXPECT_EQ(t.Rows(*cursor, "idxCode").size(), 700u);
  EXPECT_TRUE(t.ReachablePagesNotInUse().empty());
  cursor->CloseTable();
  TestCursor closed(t.Session, "Results");
  t.Database.FindTableData(closed)->DeleteTable(nullptr, false);
  EXPECT_EQ(t.Database.FindTableData(closed), nullptr);
  EXPECT_TRUE(t.Folder.Entries().empty());
}

TEST(TemporaryTableTest, OpenTableCannotBeDeleted) {
  TemporaryTableFixture t;
  auto cursor = t.CreateResults();
  ASSERT_TRUE(t.Insert(*cursor, "a", 1));
  EXPECT_QDB_ERROR(t.Table().DeleteTable(nullptr, false), 20017,
                   "Cannot delete table 'Results'. Table is open by another dataset - Native error: 20017");
  EXPECT_QDB_ERROR(t.Database.DeleteAllTables(), 20017,
                   "Cannot delete table 'Results'. Table is open by another dataset - Native error: 20017");
  EXPECT_EQ(t.Rows(*cursor), (std::vector<std::string>{"a/1"}));
  cursor->CloseTable();
  t.Database.DeleteAllTables();
  EXPECT_TRUE(t.Database.TableDataList().empty());
}

// Results whose ID is of type IDType, with the index on Code and the Picture BLOB
// when asked.
std::unique_ptr<TestCursor> CreateResultsOf(TemporaryTables& t, TQDBAdvancedFieldType IDType, bool WithIndex,
                                            bool WithBLOB) {
  auto cursor = std::make_unique<TestCursor>(t.Session, "Results");
  AddResultFields(cursor->FFieldDefs);
  cursor->FFieldDefs.GetFieldDef(rID).SetFieldDefDataType(IDType, 0);
  if (!WithBLOB) cursor->FFieldDefs.Delete(rPicture);
  if (WithIndex) AddIndexDef(cursor->FIndexDefs, "idxCode", {"Code"});
  cursor->Open();
  return cursor;
}

// Only a table with nothing to keep beside its records takes them as they stand: an
// index, a BLOB field or an auto-increment field sends every record through the post.
TEST(TemporaryTableTest, OnlyATableWithoutIndexBLOBOrCounterTakesPlainRecords) {
  const struct {
    TQDBAdvancedFieldType IDType;
    bool WithIndex;
    bool WithBLOB;
    bool Plain;
  } cases[] = {{aftInteger, false, false, true},
               {aftAutoIncInteger, false, false, false},
               {aftInteger, true, false, false},
               {aftInteger, false, true, false}};
  for (const auto& c : cases) {
    TemporaryTableFixture t;
    auto cursor = CreateResultsOf(t, c.IDType, c.WithIndex, c.WithBLOB);
    EXPECT_EQ(t.Table().TakesPlainRecords(), c.Plain) << c.IDType << " " << c.WithIndex << " " << c.WithBLOB;
  }
}

// Records taken as they stand are read back in order with their nulls, past the
// memory budget into the record file too, also by a cursor opened before them.
TEST(TemporaryTableTest, PlainRecordsAreReadBackAsAppended) {
  TemporaryTableFixture t(40000);  // a few records in memory, the rest in the file
  auto cursor = CreateResultsOf(t, aftInteger, false, false);
  auto reader = t.OpenCursor();
  std::vector<std::string> expected;
  for (std::int32_t n = 0; n < 300; ++n) {
    cursor->InternalInsert();
    SetInt(*cursor, rID, n);
    if (n % 7 != 0) SetText(*cursor, rName, "r" + std::to_string(n));
    SetInt(*cursor, rCode, n * 3);
    ASSERT_TRUE(t.Table().AppendPlainRecord(t.Session.SessionID, cursor->FCurrentRecordBuffer));
    expected.push_back((n % 7 != 0 ? "r" + std::to_string(n) : "") + "/" + std::to_string(n * 3));
    if (n == 10) {
      EXPECT_EQ(t.Rows(*reader).size(), 11u);
    }
  }
  EXPECT_NE(t.Table().TemporaryRecordManager()->RecordFile(), nullptr);
  EXPECT_EQ(t.Rows(*reader), expected);
  EXPECT_EQ(reader->GetRecordCount(), 300);
  GoTo(*reader, 8);
  EXPECT_EQ(GetInt(*reader, rID), 7);
  TQDBVariant name;
  reader->GetFieldValue(name, rName, true);
  EXPECT_TRUE(name.IsNull());
}

// A cursor that disables temporary files keeps its table in memory, whatever the
// budget.
TEST(TemporaryTableTest, TableWithTemporaryFilesDisabledMakesNoFile) {
  TemporaryTableFixture t(0);
  auto cursor = std::make_unique<TestCursor>(t.Session, "Results");
  AddResultFields(cursor->FFieldDefs);
  AddIndexDef(cursor->FIndexDefs, "idxName", {"Name"});
  cursor->FDisableTempFiles = true;
  cursor->Open();
  const std::vector<std::uint8_t> picture = Bytes(3000, 9);
  for (std::int32_t n = 0; n < 500; ++n) ASSERT_TRUE(t.Insert(*cursor, "n" + std::to_string(n), n, &picture));
  EXPECT_EQ(t.Table().TemporaryRecordManager()->RecordFile(), nullptr);
  EXPECT_EQ(t.Table().TemporaryPageManager()->PageFile(), nullptr);
  EXPECT_GT(t.Table().TemporaryPageManager()->GetPageCount(), 1);
  EXPECT_NE(dynamic_cast<TQDBMemoryStream*>(&t.Table().BLOBFile()->Stream()), nullptr);
  GoTo(*cursor, 500);
  EXPECT_EQ(t.ReadPicture(*cursor), picture);
}

}  // namespace
}  // namespace qdb::test
