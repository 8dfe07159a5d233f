/*
 * Checks that an in-memory table stays consistent when a change fails, is refused, is cancelled or
 * is rolled back. The first test injects faults into index calls and then reads the table through
 * a second session, comparing indexes, fields and BLOB values. The others look below the table at
 * its page manager: one walks the B-trees from their roots and compares the pages reached with
 * those in use, the other checks that a rollback leaves no pending pages and that the table can
 * then be deleted.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/file/QDBPageType.h"
#include "tests/engine/storage/memory/MemoryTableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// A change that fails or is refused part-way is taken back step by step: every index
// equals a scan of the records afterwards, and the records keep their BLOB values.
TEST(MemoryTableChangeTest, FailedAndRefusedChangesLeaveIndexesEqualToTheRecords) {
  enum class Change { Insert, Delete, UpdateKeys, UpdateOtherFields, UpdateOfADeletedRecord };
  struct Case {
    const char* Name;
    Change What;
    // Counted from the start of the tested change. The values used are above 1, so at least one
    // index call has already succeeded and there is work to take back.
    int FailAtIndexCall;  // 0: no injected fault
    bool ExpectRaise;
  };
  const Case cases[] = {
      {"insert, the second index fails", Change::Insert, 2, true},
      {"delete, the second index fails", Change::Delete, 2, true},
      {"update, the name index fails taking the old entry out", Change::UpdateKeys, 2, true},
      {"update, the name index fails putting the new entry in", Change::UpdateKeys, 4, true},
      {"update of other fields, an index fails", Change::UpdateOtherFields, 2, true},
      {"update of a record deleted meanwhile, keys kept", Change::UpdateOfADeletedRecord, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryTableFixture f;
    TestCursor& cursor = f.CreateRecipes();
    // Name, code and picture all come from the same number, so the reading loop at the end can
    // rebuild a record's expected values from its code alone.
    for (std::int32_t i = 1; i <= 5; ++i)
      ASSERT_TRUE(f.InsertRecipe(cursor, "Recipe " + std::to_string(i), i, "picture " + std::to_string(i)));
    const std::int64_t count = f.Records().FRecordCount;
    f.Seek(cursor, 3);
    FaultPlan& faults = f.Database->Faults;
    // The inserts above have already advanced the call counter, so the planned call is relative to
    // it. If they had made 10 calls, a fault at the second index call would be planned for call
    // 12.
    faults.FailAtCall = c.FailAtIndexCall == 0 ? 0 : faults.Calls + c.FailAtIndexCall;

    // Starts as true so that a refusal, which returns false without raising, is visible
    // afterwards.
    bool stored = true;
    const auto run = [&] {
      switch (c.What) {
        case Change::Insert:
          cursor.InternalInsert();
          SetText(cursor, fName, "Recipe 6");
          SetInt(cursor, fCode, 6);
          stored = f.Table().InsertRecord(cursor);
          break;
        case Change::Delete:
          stored = f.Table().DeleteRecord(cursor);
          break;
        case Change::UpdateKeys:
          cursor.InternalEdit();
          SetText(cursor, fName, "Recipe 0");
          // The new picture is written before the update fails, so the later check that record 3
          // still reads "picture 3" covers the BLOB as well as the keys.
          f.WritePicture(cursor, "new picture");
          stored = f.Table().UpdateRecord(cursor);
          break;
        case Change::UpdateOtherFields:
          cursor.InternalEdit();
          SetInt(cursor, fRating, 4);
          stored = f.Table().UpdateRecord(cursor);
          break;
        case Change::UpdateOfADeletedRecord: {
          cursor.InternalEdit();
          SetInt(cursor, fRating, 4);
          // Another session deletes record 3 after this cursor began editing it. The update then
          // finds no record to change and must return false, not raise.
          TestCursor& other = f.OpenCursor(f.Other);
          f.Seek(other, 3);
          other.InternalDelete();
          ASSERT_EQ(other.FErrorCode, 0);
          stored = f.Table().UpdateRecord(cursor);
          break;
        }
      }
    };
    if (c.ExpectRaise) {
      EXPECT_QDB_ERROR(run(), 99001, "Injected fault - Native error: 99001");
    } else {
      run();
      EXPECT_FALSE(stored);
    }
    // The change never reached the table, so BLOB data it left cached in the cursor's record
    // buffer is dropped before the checks.
    f.Table().ClearBlobsCacheInRecordBuffer(cursor.FCurrentRecordBuffer);
    // A raise in mid-change must not leave an edit block open.
    EXPECT_EQ(f.Table().EditBlockCount(), 0u);
    f.ExpectIndexesMatchRecords();
    const bool deletedMeanwhile = c.What == Change::UpdateOfADeletedRecord;
    // Only the delete made by the other session counts, taking 5 records to 4. In the other cases
    // the count is back at 5.
    EXPECT_EQ(f.Records().FRecordCount, count - (deletedMeanwhile ? 1 : 0));
    // Every record left reads with its own values, BLOB included.
    TestCursor& reader = f.OpenCursor(f.Other);
    std::set<std::int32_t> codes;
    reader.InternalFirst();
    while (reader.GetRecordBuffer(grmNext) == grrOK) {
      const std::int32_t code = GetInt(reader, fCode);
      codes.insert(code);
      EXPECT_EQ(GetText(reader, fName), "Recipe " + std::to_string(code));
      // The updates of other fields tried to store 4, so reading 1 shows that nothing of them
      // remained.
      EXPECT_EQ(GetInt(reader, fRating), 1);
      EXPECT_EQ(f.ReadPicture(reader), "picture " + std::to_string(code));
    }
    // The set folds repeated codes together, so equal sizes mean that as many distinct records
    // were read as the manager counts.
    EXPECT_EQ(codes.size(), std::size_t(f.Records().FRecordCount));
    EXPECT_EQ(codes.count(3), deletedMeanwhile ? 0u : 1u);
  }
}

// The pages a B-tree reaches from its root, walked on the stored blocks.
std::set<std::int32_t> ReachablePages(TQDBMemoryPageManager& Pages, std::int32_t Root) {
  // A depth-first walk with next as its stack. A page is expanded only the first time it is seen,
  // so a page reached twice cannot make the walk loop.
  std::set<std::int32_t> seen;
  std::vector<std::int32_t> next{Root};
  TQDBPageGuard guard(Pages);
  while (!next.empty()) {
    const std::int32_t pageNo = next.back();
    next.pop_back();
    if (!seen.insert(pageNo).second) continue;
    const std::uint8_t* data = guard.GetPage(0, pageNo, ptTableIndex, true)->PageData();
    if (data[1] != 0) continue;  // a leaf
    // Key size and entry count are two-byte little-endian numbers in the page header, at offsets
    // 12 and 14; the entries begin at 18.
    const std::int32_t keySize = GetLittleEndian<std::uint16_t>(data + 12);
    const std::int32_t entries = GetLittleEndian<std::uint16_t>(data + 14);
    // Each entry is a key followed by a four-byte child page number. With 20-byte keys the entries
    // lie 24 bytes apart, so the child of entry 1 is at 18 + 24 + 20 = 62.
    for (std::int32_t i = 0; i < entries; ++i)
      next.push_back(GetLittleEndian<std::int32_t>(data + 18 + i * (keySize + 4) + keySize));
  }
  return seen;
}

// Inside a transaction and a batch update, the trees grow over many pages; a cancel
// of the batch and a rollback keep every page a tree reaches in use, so the next pages
// added never overwrite one.
TEST(MemoryTableChangeTest, ACancelNeverReleasesAPageATreeReaches) {
  MemoryTableFixture f;
  TestCursor& cursor = f.CreateRecipes();
  f.Session.StartTransaction();
  cursor.BeginBatchUpdate();
  for (std::int32_t i = 0; i < 600; ++i) ASSERT_TRUE(f.InsertRecipe(cursor, "Recipe " + std::to_string(i), i));
  // The batch is cancelled inside the transaction, then the transaction is rolled back, and then
  // the session's changes are cancelled once more, so pages pass through the cancelling steps in
  // turn.
  cursor.CancelBatchUpdate();
  f.Session.Rollback();
  f.Table().CancelChanges(f.Session.SessionID, false);

  TQDBMemoryPageManager& pages = f.Table().MemoryPageManager();
  std::set<std::int32_t> reached;
  for (const char* name : {"ByID", "ByName"}) {
    const std::set<std::int32_t> tree =
        ReachablePages(pages, f.Table().IndexManager()->IndexDefs().GetIndexDefByName(name)->RootPageNo());
    // A tree of a single page would have no child pages to lose, so the test first makes sure that
    // both trees have grown.
    EXPECT_GT(tree.size(), 3u) << name;
    reached.insert(tree.begin(), tree.end());
  }
  for (const std::int32_t pageNo : reached) EXPECT_TRUE(pages.IsPageInUse(pageNo)) << pageNo;
  // The converse of the check above: the pages of the two trees make up the whole page count, so
  // none is left over that no tree reaches.
  EXPECT_EQ(std::int32_t(reached.size()), pages.GetPageCount());
  // These inserts need new pages. Had a page still in a tree been given out again, its entries
  // would be overwritten and the index comparison below would fail.
  for (std::int32_t i = 600; i < 900; ++i) ASSERT_TRUE(f.InsertRecipe(cursor, "Recipe " + std::to_string(i), i));
  f.ExpectIndexesMatchRecords();
}

// Nothing of a transaction is left for a commit to apply, so the table can be deleted
// after a rollback.
TEST(MemoryTableChangeTest, ATableIsDeletedAfterARollback) {
  MemoryTableFixture f;
  TestCursor& cursor = f.CreateRecipes();
  f.Session.StartTransaction();
  // Records with BLOBs, followed by a delete, give the rollback several kinds of change to undo.
  for (std::int32_t i = 0; i < 300; ++i) ASSERT_TRUE(f.InsertRecipe(cursor, "Recipe " + std::to_string(i), i, "p"));
  f.Seek(cursor, 7);
  cursor.InternalDelete();
  f.Session.Rollback();
  // The session's entry outlives the rollback; it is its lists of dirty and added pages that must
  // be empty.
  const TQDBSessionPageInfo* session = f.Table().MemoryPageManager().FindSession(f.Session.SessionID);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->DirtyPages.Count(), 0);
  EXPECT_EQ(session->AddedPageNumbers.ItemCount(), 0);
  TQDBMemoryTableData& table = f.Table();
  // Deleting is refused while a cursor has the table open, so the cursors go first. The reference
  // to the table was taken beforehand.
  f.Cursors.clear();
  table.DeleteTable(nullptr, false);
  EXPECT_TRUE(f.Database->TableDataList().empty());
  EXPECT_FALSE(f.Database->TableExists("Recipes"));
}

}  // namespace
}  // namespace qdb::test
