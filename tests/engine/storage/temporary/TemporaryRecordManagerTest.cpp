/*
 * Checks how a temporary table stores its records: in memory up to a budget, then through TempPage
 * into a record file. Each test builds a manager whose free memory sets the budget, fills it with
 * Add, and reads it back with ReadNo for one record or ExpectRecords for a whole table, both of
 * which go through Read. Record n usually holds the value n, so one read checks position and
 * content together. Reading can itself write TempPage to the file, so the order of adds, reads and
 * count checks within a test matters.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/temporary/QDBTemporaryRecordID.h"
#include "engine/storage/temporary/QDBTemporaryRecordManager.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"
#include "tests/engine/storage/SingleSession.h"

namespace qdb {
namespace {

using test::kSession;

// Must stay a multiple of 4, because Record copies whole 4-byte values and would otherwise write
// past the end.
constexpr std::int32_t kRecordSize = 16;

// Free memory that makes a budget of Records records of kRecordSize bytes.
constexpr std::int64_t FreeMemoryForRecords(std::int64_t Records) { return Records * kRecordSize * 10; }

std::vector<std::uint8_t> Record(std::uint32_t Value) {
  std::vector<std::uint8_t> record(kRecordSize, 0);
  // Repeats Value through the whole record, so a record that is cut short or shifted by some bytes
  // differs from the expected one.
  for (std::int32_t i = 0; i < kRecordSize; i += 4) std::memcpy(record.data() + i, &Value, 4);
  return record;
}

// The new record's id is dropped; tests rely on numbers being given in order from 0. False means
// that the record was refused.
bool Add(TQDBTemporaryRecordManager& Records, std::uint32_t Value) {
  TQDBPageItemID id;
  return Records.AddRecord(kSession, Record(Value).data(), id);
}

// The outcome of one read, with its own copy of the bytes, so it stays valid after the read's
// buffer is gone.
struct Step {
  TQDBGetRecordResult Result;
  std::int64_t RecordNo;
  std::vector<std::uint8_t> Bytes;
};

// Info carries the position from one call to the next, but its RecordBuffer points to a local
// buffer that ends with this call. Reuse Info only through Read, which sets the buffer anew.
Step Read(TQDBTemporaryRecordManager& Records, TQDBNavigationInfo& Info, TQDBGetRecordMode Mode) {
  // The 0xEE filling shows up in the comparison if a read reports success without filling the
  // buffer.
  std::vector<std::uint8_t> buffer(kRecordSize, 0xEE);
  Info.GetRecordMode = Mode;
  Info.RecordBuffer = buffer.data();
  Records.GetRecordBuffer(kSession, Info);
  return {Info.GetRecordResult, TemporaryRecordNo(Info.RecordID), buffer};
}

Step ReadNo(TQDBTemporaryRecordManager& Records, std::int64_t RecordNo) {
  TQDBNavigationInfo info;
  info.RecordID = TemporaryRecordID(RecordNo);
  return Read(Records, info, grmCurrent);
}

// Every record of a table, read forwards then backwards, equals what was added.
void ExpectRecords(TQDBTemporaryRecordManager& Records, std::uint32_t Count) {
  // FirstPosition is set once, before the loop. The loop gets past record 0 only because the read
  // itself clears the flag and leaves the record's id in info. A failed ASSERT leaves just this
  // helper, and the calling test goes on.
  TQDBNavigationInfo info;
  info.FirstPosition = true;
  for (std::uint32_t n = 0; n < Count; ++n) {
    const Step step = Read(Records, info, grmNext);
    ASSERT_EQ(step.Result, grrOK) << n;
    ASSERT_EQ(step.RecordNo, n);
    ASSERT_EQ(step.Bytes, Record(n)) << n;
  }
  EXPECT_EQ(Read(Records, info, grmNext).Result, grrEOF);
  // Drops the id and flags left by the forward pass, so the backward pass starts from LastPosition
  // alone.
  info = {};
  info.LastPosition = true;
  // Signed, so that the loop can end at -1. Count must be at least 1, since Count - 1 is computed
  // unsigned.
  for (std::int64_t n = Count - 1; n >= 0; --n) {
    const Step step = Read(Records, info, grmPrior);
    ASSERT_EQ(step.Result, grrOK) << n;
    ASSERT_EQ(step.RecordNo, n);
    ASSERT_EQ(step.Bytes, Record(static_cast<std::uint32_t>(n))) << n;
  }
  EXPECT_EQ(Read(Records, info, grmPrior).Result, grrBOF);
}

class TemporaryRecordManagerTest : public testing::Test {
protected:
  void SetUp() override { Folder.UseAsTemporaryFolder(); }

  // The manager under test is a local of the test body, so it is destroyed before this folder is.
  test::TempDir Folder;
};

TEST_F(TemporaryRecordManagerTest, RefusesRecordSizeZeroAndTakesAtLeastOneRecordPerPage) {
  EXPECT_QDB_ERROR(TQDBTemporaryRecordManager(0, 10, 1000, false, FreeMemoryForRecords(3)), 10124,
                   "Invalid record size = 0 - Native error: 10124");
  // The arguments are record size, records per page, growth step of the cache in records, whether
  // temporary files are disabled, and free memory in bytes.
  TQDBTemporaryRecordManager records(kRecordSize, 0, 1000, false, FreeMemoryForRecords(3));
  EXPECT_EQ(records.RecordsPerPage(), 1);
}

// The budget is a tenth of the free memory, by whole records, computed in 64 bits.
TEST_F(TemporaryRecordManagerTest, BudgetIsATenthOfTheFreeMemory) {
  // For 16-byte records one record of budget costs 160 bytes of free memory, so 159 gives 0 and
  // 480 + 159 still gives 3. In the last case 17179869180 / 10 / 2 = 858993459, and the starting
  // value no longer fits in 32 bits.
  const struct {
    std::int64_t FreeMemory;
    std::int32_t RecordSize;
    std::int64_t Budget;
  } cases[] = {
      {0, 16, 0},
      {159, 16, 0},
      {160, 16, 1},
      {FreeMemoryForRecords(3) + 159, 16, 3},
      {std::int64_t{0xFFFFFFFF}, 1, 429496729},
      {std::int64_t{0xFFFFFFFF} * 4, 2, 858993459},
  };
  for (const auto& c : cases) {
    TQDBTemporaryRecordManager records(c.RecordSize, 10, 1000, false, c.FreeMemory);
    EXPECT_EQ(records.MaxCachedRecordCount(), c.Budget) << c.FreeMemory;
  }
}

// With a budget of three records the fourth waits in TempPage; reading it writes it
// to the record file at offset 0; a fifth record writes the fourth.
TEST_F(TemporaryRecordManagerTest, RecordBeyondTheBudgetWaitsInTempPage) {
  TQDBTemporaryRecordManager records(kRecordSize, 10, 1000, false, FreeMemoryForRecords(3));
  for (std::uint32_t n = 0; n < 3; ++n) ASSERT_TRUE(Add(records, n));
  EXPECT_EQ(records.CachedRecordCount(), 3);
  EXPECT_EQ(records.AllocatedRecordCount(), 3);
  EXPECT_EQ(records.RecordFile(), nullptr);

  ASSERT_TRUE(Add(records, 3));
  EXPECT_EQ(records.CachedRecordCount(), 3);
  EXPECT_EQ(records.TempPageRecordCount(), 1);
  // The file is made as soon as a record exceeds the budget, but stays empty while that record is
  // only in TempPage.
  ASSERT_NE(records.RecordFile(), nullptr);
  EXPECT_EQ(const_cast<TQDBFileStream*>(records.RecordFile())->Size(), 0);

  const Step fourth = ReadNo(records, 3);
  EXPECT_EQ(fourth.Result, grrOK);
  EXPECT_EQ(fourth.Bytes, Record(3));
  EXPECT_EQ(records.TempPageRecordCount(), 0);
  EXPECT_EQ(const_cast<TQDBFileStream*>(records.RecordFile())->Size(), kRecordSize);

  // Record 3 is already in the file, so record 4 has TempPage to itself. Adding record 5 then
  // pushes record 4 out, which makes the file two records or 32 bytes long.
  ASSERT_TRUE(Add(records, 4));
  EXPECT_EQ(records.TempPageRecordCount(), 1);
  ASSERT_TRUE(Add(records, 5));
  EXPECT_EQ(records.TempPageRecordCount(), 1);
  EXPECT_EQ(const_cast<TQDBFileStream*>(records.RecordFile())->Size(), 2 * kRecordSize);
  EXPECT_EQ(records.FRecordCount, 6);
  // The six records now lie in all three places: 0 to 2 in memory, 3 and 4 in the file, 5 in
  // TempPage.
  ExpectRecords(records, 6);
}

// The cache grows by AllocRecordsBy slots up to the budget, never beyond it; with
// temporary files disabled it grows without a limit and no file is made.
TEST_F(TemporaryRecordManagerTest, CacheGrowsInStepsUpToTheBudget) {
  // With steps of 1000, record 5001 opens a sixth step and gives 6000 slots. Under a budget of
  // 2500, record 2001 would open a third step to 3000, which is cut to 2500.
  const struct {
    bool DisableTempFiles;
    std::int64_t Budget;
    std::uint32_t Records;
    std::int64_t Allocated;
    bool FileMade;
  } cases[] = {
      {true, 3, 5000, 5000, false},     {true, 3, 5001, 6000, false},     {false, 2500, 2500, 2500, false},
      {false, 2500, 2000, 2000, false}, {false, 2500, 2001, 2500, false}, {false, 2500, 2600, 2500, true},
  };
  for (const auto& c : cases) {
    TQDBTemporaryRecordManager records(kRecordSize, 10, 1000, c.DisableTempFiles, FreeMemoryForRecords(c.Budget));
    for (std::uint32_t n = 0; n < c.Records; ++n) ASSERT_TRUE(Add(records, n));
    EXPECT_EQ(records.AllocatedRecordCount(), c.Allocated) << c.Records;
    EXPECT_EQ(records.RecordFile() != nullptr, c.FileMade) << c.Records;
    // Holds even for the case that made a record file, as that file has no entry in the folder.
    EXPECT_TRUE(Folder.Entries().empty());
    ExpectRecords(records, c.Records);
  }
}

// Blocks after the first are cut from huge-page slabs (2 MB: 128 blocks of 1000
// records of 16 bytes, or a slab of its own for a larger block); the slabs go back at
// each emptying and are taken again by the next filling. The records read back as
// added, at every block's edges and between, across slab boundaries, after emptying
// and after refilling with fewer rows.
TEST_F(TemporaryRecordManagerTest, RecordsKeepTheirBytesAcrossSlabsThroughEmptyingAndRefilling) {
  // The first case fills 135 blocks, so the 134 after the first need more than one slab of 128. In
  // the second a block takes 140000 * 16 = 2240000 bytes, more than 2 MB, so each later block has
  // its own slab.
  const struct {
    std::int32_t AllocRecordsBy;
    std::uint32_t Records;
  } cases[] = {{1000, 135000}, {140000, 285000}};
  for (const auto& c : cases) {
    // With temporary files disabled the budget of one record has no effect, and every record stays
    // in memory.
    TQDBTemporaryRecordManager records(kRecordSize, 10, c.AllocRecordsBy, true, FreeMemoryForRecords(1));
    std::uint32_t round = 0;
    for (const std::uint32_t count : {c.Records, c.Records / 3}) {
      // Each filling's values differ from the last one's, which the reused slabs hold.
      const std::uint32_t salt = ++round << 24;
      TQDBPageItemID id;
      for (std::uint32_t n = 0; n < count; ++n) {
        // The salt is the round number shifted left by 24 bits, and n stays far below 2^24, so no
        // value of the second filling equals one of the first.
        const std::uint32_t value = n + salt;
        std::uint8_t record[kRecordSize];
        for (std::int32_t i = 0; i < kRecordSize; i += 4) std::memcpy(record + i, &value, 4);
        ASSERT_TRUE(records.AddRecord(kSession, record, id));
      }
      // Takes back the last record and adds another in its place, to show that the slot is reused
      // with new bytes. The loop below therefore stops one record short, and that record is
      // checked separately.
      records.TakeBackAddedRecord(kSession, TemporaryRecordID(count - 1));
      ASSERT_TRUE(Add(records, 7));
      const auto blockEdge = [&](std::uint32_t n) {
        const std::uint32_t within = n % static_cast<std::uint32_t>(c.AllocRecordsBy);
        return within == 0 || within + 1 == static_cast<std::uint32_t>(c.AllocRecordsBy);
      };
      for (std::uint32_t n = 0; n + 1 < count; ++n) {
        // 977 shares no factor with the block sizes, so the samples fall at varying places within
        // the blocks.
        if (blockEdge(n) || n % 977 == 0) {
          ASSERT_EQ(ReadNo(records, n).Bytes, Record(n + salt)) << n;
        }
      }
      EXPECT_EQ(ReadNo(records, count - 1).Bytes, Record(7)) << count;
      records.Empty(kSession);
      EXPECT_EQ(records.FRecordCount, 0);
      EXPECT_EQ(records.AllocatedRecordCount(), 0);
    }
  }
}

TEST_F(TemporaryRecordManagerTest, NavigatesByRecordNumbers) {
  TQDBTemporaryRecordManager records(kRecordSize, 10, 1000, false, FreeMemoryForRecords(2));
  TQDBNavigationInfo info;
  info.FirstPosition = true;
  EXPECT_EQ(Read(records, info, grmNext).Result, grrEOF);
  for (std::uint32_t n = 0; n < 5; ++n) ASSERT_TRUE(Add(records, n));

  // FirstPosition and LastPosition outrank the record id: from 3 with First set, next gives record
  // 0. There is no current record at either of them, hence grrError. A step that fails leaves the
  // id as it was.
  const struct {
    bool First;
    bool Last;
    std::int64_t From;
    TQDBGetRecordMode Mode;
    TQDBGetRecordResult Result;
    std::int64_t RecordNo;
  } cases[] = {
      {true, false, 3, grmNext, grrOK, 0},       {true, false, 3, grmPrior, grrBOF, 3},
      {true, false, 3, grmCurrent, grrError, 3}, {false, true, 3, grmNext, grrEOF, 3},
      {false, true, 3, grmPrior, grrOK, 4},      {false, true, 3, grmCurrent, grrError, 3},
      {false, false, 2, grmNext, grrOK, 3},      {false, false, 4, grmNext, grrEOF, 4},
      {false, false, 2, grmPrior, grrOK, 1},     {false, false, 0, grmPrior, grrBOF, 0},
      {false, false, 4, grmCurrent, grrOK, 4},   {false, false, 5, grmCurrent, grrError, 5},
  };
  for (const auto& c : cases) {
    TQDBNavigationInfo step;
    step.FirstPosition = c.First;
    step.LastPosition = c.Last;
    step.RecordID = TemporaryRecordID(c.From);
    const Step read = Read(records, step, c.Mode);
    EXPECT_EQ(read.Result, c.Result) << c.From << " " << int(c.Mode);
    EXPECT_EQ(read.RecordNo, c.RecordNo) << c.From << " " << int(c.Mode);
    if (c.Result == grrOK) {
      EXPECT_EQ(read.Bytes, Record(static_cast<std::uint32_t>(c.RecordNo)));
    }
  }
  // These numbers count from 1, so record 4 is the fifth; an id past the end gives -1.
  EXPECT_EQ(records.GetApproximateRecNo(kSession, TemporaryRecordID(4)), 5);
  EXPECT_EQ(records.GetApproximateRecNo(kSession, TemporaryRecordID(5)), -1);
  // Record number 2^32 has 0 in PageNo and 1 in ItemNo, so a comparison that looked at PageNo
  // first would order it before 7.
  EXPECT_EQ(records.CompareRecordID(TemporaryRecordID(std::int64_t{1} << 32), TemporaryRecordID(7)), 1);
  EXPECT_EQ(records.CompareRecordID(TemporaryRecordID(7), TemporaryRecordID(7)), 0);
  EXPECT_EQ(records.CompareRecordID(TemporaryRecordID(6), TemporaryRecordID(7)), -1);
}

TEST_F(TemporaryRecordManagerTest, RecordIDsHoldTheLow48BitsOfTheRecordNumber) {
  // 0xFFFFFFFF sets every bit of PageNo, so it comes back intact only if PageNo is widened without
  // its sign.
  const std::int64_t numbers[] = {0, 1, 0xFFFFFFFF, std::int64_t{1} << 32, (std::int64_t{1} << 48) - 1};
  for (const std::int64_t n : numbers) EXPECT_EQ(TemporaryRecordNo(TemporaryRecordID(n)), n);
  const TQDBPageItemID id = TemporaryRecordID((std::int64_t{5} << 32) | 7);
  EXPECT_EQ(id.PageNo, 7);
  EXPECT_EQ(id.ItemNo, 5);
  // Bit 48 is the first one an id can't hold, so number 2^48 turns into 0.
  EXPECT_EQ(TemporaryRecordNo(TemporaryRecordID(std::int64_t{1} << 48)), 0);
}

TEST_F(TemporaryRecordManagerTest, RecordsAreNeitherChangedNorDeleted) {
  TQDBTemporaryRecordManager records(kRecordSize, 10, 1000, false, FreeMemoryForRecords(3));
  ASSERT_TRUE(Add(records, 1));
  TQDBPageItemID id = TemporaryRecordID(0);
  // Both calls report the refusal by returning false, not by an exception.
  EXPECT_FALSE(records.UpdateRecord(kSession, Record(9).data(), id));
  EXPECT_FALSE(records.DeleteRecord(kSession, id));
  EXPECT_EQ(records.FRecordCount, 1);
  EXPECT_EQ(ReadNo(records, 0).Bytes, Record(1));
}

// Other cursors learn of every record added and of an emptying by the table state.
TEST_F(TemporaryRecordManagerTest, AddingAndEmptyingAdvanceTheTableState) {
  TQDBTemporaryRecordManager records(kRecordSize, 10, 1000, false, FreeMemoryForRecords(1));
  const std::int32_t start = records.FTableState;
  ASSERT_TRUE(Add(records, 0));
  EXPECT_EQ(records.FTableState, start + 1);
  ASSERT_TRUE(Add(records, 1));
  EXPECT_EQ(records.FTableState, start + 2);
  ASSERT_NE(records.RecordFile(), nullptr);
  records.Empty(kSession);
  EXPECT_EQ(records.FTableState, start + 3);
  EXPECT_EQ(records.FRecordCount, 0);
  EXPECT_EQ(records.RecordFile(), nullptr);
  // After emptying, numbering starts again at 0 and the budget is free again, so record 1 once
  // more goes beyond it and needs a new file.
  ASSERT_TRUE(Add(records, 0));
  ASSERT_TRUE(Add(records, 1));
  ExpectRecords(records, 2);
}

// A failed change takes its record back: only the last one, wherever it lies.
TEST_F(TemporaryRecordManagerTest, TakesBackOnlyTheLastRecord) {
  // With a budget of two, the last record lies in memory for counts 1 and 2, in TempPage for 3,
  // and in the file for 4.
  for (const std::uint32_t count : {1u, 2u, 3u, 4u}) {
    TQDBTemporaryRecordManager records(kRecordSize, 10, 1000, false, FreeMemoryForRecords(2));
    for (std::uint32_t n = 0; n < count; ++n) ASSERT_TRUE(Add(records, n));
    // With four records the last one was read, so it lies in the file.
    if (count == 4) {
      ASSERT_EQ(ReadNo(records, 3).Result, grrOK);
    }
    // With a single record, record 0 is itself the last one and would be taken back.
    if (count > 1) {
      records.TakeBackAddedRecord(kSession, TemporaryRecordID(0));
      EXPECT_EQ(records.FRecordCount, count) << "not the last record";
    }
    records.TakeBackAddedRecord(kSession, TemporaryRecordID(count - 1));
    EXPECT_EQ(records.FRecordCount, count - 1);
    ASSERT_TRUE(Add(records, 100));
    for (std::uint32_t n = 0; n + 1 < count; ++n) EXPECT_EQ(ReadNo(records, n).Bytes, Record(n));
    EXPECT_EQ(ReadNo(records, count - 1).Bytes, Record(100));
  }
}

// A full disk refuses the record, and the table stays as it was.
TEST_F(TemporaryRecordManagerTest, FailedWriteRefusesTheRecordAndLosesNothing) {
  TQDBTemporaryRecordManager records(kRecordSize, 10, 1000, false, FreeMemoryForRecords(1));
  ASSERT_TRUE(Add(records, 0));
  ASSERT_TRUE(Add(records, 1));
  {
    test::FileFaults faults;
    faults.Fail(test::FileFaults::Call::PWrite, ENOSPC);
    // Record 1 occupies TempPage and must be written before record 2 can take its place. The write
    // fails, so Add returns false and record 1 stays where it was.
    EXPECT_FALSE(Add(records, 2));
  }
  EXPECT_EQ(records.FRecordCount, 2);
  EXPECT_EQ(records.TempPageRecordCount(), 1);
  ASSERT_TRUE(Add(records, 2));
  ExpectRecords(records, 3);
  ASSERT_TRUE(Add(records, 3));
  {
    test::FileFaults faults;
    faults.Limit(test::FileFaults::Call::PWrite, 3);
    faults.Fail(test::FileFaults::Call::PWrite, ENOSPC);
    // Here a read forces the write of TempPage, and the failure comes as an exception instead of a
    // false result.
    EXPECT_QDB_ERROR(ReadNo(records, 3), 10125, "Error writing to stream - Native error: 10125");
  }
  // The record leaves TempPage only once its write succeeds, so the reads that follow can write it
  // again and find it whole.
  EXPECT_EQ(records.TempPageRecordCount(), 1);
  ExpectRecords(records, 4);
}

}  // namespace
}  // namespace qdb
