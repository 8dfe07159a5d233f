/*
 * Exercises the in-memory record manager directly, without a table or cursor above it. Tests build
 * a Records helper, which stores small numbered records and reads back slots, counters and
 * navigation results. Slots are handed out in ascending order, so in a fresh helper filled once by
 * AddMany the slot and the stored value are the same number. Expected results after deletions,
 * growth and emptying lean on that equality. Record numbers, in contrast, start at 1 and count
 * only the records still in use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/memory/QDBMemoryRecordManager.h"
#include "tests/support/QDBAsserts.h"
#include "tests/engine/storage/SingleSession.h"

namespace qdb {
namespace {

using test::kSession;

constexpr std::int32_t kRecordSize = 8;

// Records of 8 bytes whose first four bytes are their number.
struct Records {
  explicit Records(std::int32_t AllocRecordsBy = 1000) : Manager(kRecordSize, AllocRecordsBy) {}

  // Returns the slot taken. The item number is expected to be 0, so the page number alone names a
  // record, and the other helpers build their IDs as {slot, 0}.
  std::int32_t Add(std::int32_t Value) {
    std::uint8_t buffer[kRecordSize] = {};
    std::memcpy(buffer, &Value, sizeof Value);
    TQDBPageItemID id;
    EXPECT_TRUE(Manager.AddRecord(kSession, buffer, id));
    EXPECT_EQ(id.ItemNo, 0);
    return id.PageNo;
  }
  // Values restart at 0 on each call, so value and slot agree only when the manager held nothing
  // before. After Add(0), AddMany(999) puts value 0 in slot 1.
  void AddMany(std::int32_t Count) {
    for (std::int32_t i = 0; i < Count; ++i) Add(i);
  }
  // DeleteRecord writes a new position into the ID it is given. Here that lands in a local and is
  // dropped; a test that needs it calls the manager itself.
  bool Delete(std::int32_t Slot) {
    TQDBPageItemID id{Slot, 0};
    return Manager.DeleteRecord(kSession, id);
  }
  // The values read forward (or backward) from the end.
  std::vector<std::int32_t> Walk(TQDBGetRecordMode Mode) {
    std::vector<std::int32_t> values;
    std::uint8_t buffer[kRecordSize] = {};
    TQDBNavigationInfo info;
    info.GetRecordMode = Mode;
    info.RecordBuffer = buffer;
    (Mode == grmNext ? info.FirstPosition : info.LastPosition) = true;
    // Only the first call starts from an end. A successful read clears the position flags and
    // stores the slot it found in RecordID, so the same info object carries the walk on from
    // there.
    for (Manager.GetRecordBuffer(kSession, info); info.GetRecordResult == grrOK;
         Manager.GetRecordBuffer(kSession, info)) {
      std::int32_t value = 0;
      std::memcpy(&value, buffer, sizeof value);
      values.push_back(value);
    }
    // The loop stops at whatever result is not grrOK, so this check tells a walk that reached its
    // end from one broken off by an error.
    EXPECT_EQ(info.GetRecordResult, Mode == grmNext ? grrEOF : grrBOF);
    return values;
  }
  // No buffer is supplied, so only the result of the read has meaning here.
  TQDBGetRecordResult ReadCurrent(std::int32_t Slot) {
    TQDBNavigationInfo info;
    info.RecordID = {Slot, 0};
    Manager.GetRecordBuffer(kSession, info);
    return info.GetRecordResult;
  }

  TQDBMemoryRecordManager Manager;
};

TEST(MemoryRecordManagerTest, SlotsGrowByTheAllocationStepAndAreReusedOnceEmpty) {
  Records records;
  EXPECT_EQ(records.Add(0), 0);
  EXPECT_EQ(records.Manager.AllocatedRecordCount(), 1000);
  // One record plus 999 fill slots 0 to 999 exactly. Being full must not trigger growth; only the
  // next record, number 1001, adds a second step.
  records.AddMany(999);
  EXPECT_EQ(records.Manager.AllocatedRecordCount(), 1000);
  EXPECT_EQ(records.Add(1000), 1000);
  EXPECT_EQ(records.Manager.AllocatedRecordCount(), 2000);

  Records single;
  single.Add(7);
  ASSERT_TRUE(single.Delete(0));
  // With no records left both bounds read 0, just as they do with one record in slot 0. The record
  // count is what tells the two apart.
  EXPECT_EQ(single.Manager.FRecordCount, 0);
  EXPECT_EQ(single.Manager.FirstRecordID(), 0);
  EXPECT_EQ(single.Manager.LastRecordID(), 0);
  EXPECT_EQ(single.Add(8), 0);
  EXPECT_EQ(single.Add(9), 1);
}

// Growing adds slots without moving or losing the records already stored, whatever
// the step, flag bytes shared by two steps included.
TEST(MemoryRecordManagerTest, RecordsKeepTheirValuesAcrossGrowthSteps) {
  struct Case {
    const char* Name;
    std::int32_t AllocRecordsBy;
    // Counts are picked against the step: 39 is three full steps of 13, while 41 leaves one record
    // in a sixth step of 8.
    std::int32_t Count;
  };
  const Case cases[] = {
      {"one slot a step", 1, 20},
      {"steps across flag bytes", 3, 50},
      {"steps of one flag byte", 8, 41},
      {"a last step just filled", 13, 39},
      {"past many doublings of the flags", 5, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Records records(c.AllocRecordsBy);
    records.AddMany(c.Count);
    // The expected size is the count rounded up to whole steps. For step 3 and 50 records, (50 +
    // 2) / 3 is 17, and 17 * 3 gives 51 slots.
    EXPECT_EQ(records.Manager.AllocatedRecordCount(),
              (c.Count + c.AllocRecordsBy - 1) / c.AllocRecordsBy * c.AllocRecordsBy);
    // The slots on both sides of every step boundary.
    std::vector<std::int32_t> kept;
    for (std::int32_t slot = 0; slot < c.Count; ++slot) {
      // Deletes the first slot of each step after the first one, leaving its neighbour before the
      // boundary in use. With a step of 1 that removes everything but slot 0.
      if (slot % c.AllocRecordsBy == 0 && slot > 0) {
        ASSERT_TRUE(records.Delete(slot));
        continue;
      }
      kept.push_back(slot);
    }
    const std::uint8_t updated[kRecordSize] = {0xEE, 0xEE};
    // Nothing in the first step was deleted, so for these slots the index into expected equals the
    // slot. With step 3, slot 2 is also expected[2].
    const std::int32_t lastOfFirstStep = c.AllocRecordsBy - 1;
    ASSERT_TRUE(records.Manager.UpdateRecord(kSession, updated, {lastOfFirstStep, 0}));
    std::vector<std::int32_t> expected = kept;
    // The updated record starts with the bytes EE EE 00 00, which read as a little-endian integer
    // give 0xEEEE.
    expected[lastOfFirstStep] = 0xEEEE;
    EXPECT_EQ(records.Walk(grmNext), expected);
    EXPECT_EQ(records.Walk(grmPrior), std::vector<std::int32_t>(expected.rbegin(), expected.rend()));
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(records.Manager.SlotOfRecNo(i + 1), kept[i]);

    records.Manager.Empty(kSession);
    EXPECT_EQ(records.Add(5), 0);
    // Together with the record just added this is one more than a step, so the emptied manager has
    // to grow twice again. For step 3 the walk returns 4 records.
    records.AddMany(c.AllocRecordsBy);
    EXPECT_EQ(records.Walk(grmNext).size(), std::size_t(c.AllocRecordsBy + 1));
  }
}

TEST(MemoryRecordManagerTest, BoundsFollowDeletionsAtBothEnds) {
  Records records;
  records.AddMany(6);
  // Slot 1 goes after slot 0, so the lower bound has to move twice and ends at 2.
  for (const std::int32_t slot : {0, 1}) ASSERT_TRUE(records.Delete(slot));
  EXPECT_EQ(records.Manager.FirstRecordID(), 2);
  TQDBPageItemID last{5, 0};
  ASSERT_TRUE(records.Manager.DeleteRecord(kSession, last));
  EXPECT_EQ(last.PageNo, 4);  // the new last slot comes back
  EXPECT_EQ(records.Manager.LastRecordID(), 4);
  // New records go after the last slot in use, never into the holes.
  EXPECT_EQ(records.Add(60), 5);
  EXPECT_EQ(records.Walk(grmNext), (std::vector<std::int32_t>{2, 3, 4, 60}));
  EXPECT_EQ(records.Walk(grmPrior), (std::vector<std::int32_t>{60, 4, 3, 2}));
}

TEST(MemoryRecordManagerTest, ChangesOfMissingSlotsAreRefusedAndChangeNothing) {
  Records records;
  records.AddMany(4);
  ASSERT_TRUE(records.Delete(2));
  const std::int32_t state = records.Manager.FTableState;
  const std::uint8_t buffer[kRecordSize] = {9};
  // Four ways to be missing: 2 was deleted, 4 lies just past the last slot in use, -1 is below the
  // range, and 1000 is the first number beyond the 1000 allocated slots.
  for (const std::int32_t slot : {2, 4, -1, 1000}) {
    SCOPED_TRACE(slot);
    EXPECT_FALSE(records.Manager.UpdateRecord(kSession, buffer, {slot, 0}));
    EXPECT_FALSE(records.Delete(slot));
  }
  EXPECT_EQ(records.Manager.FTableState, state);
  EXPECT_EQ(records.Manager.FRecordCount, 3);
  EXPECT_EQ(records.Walk(grmNext), (std::vector<std::int32_t>{0, 1, 3}));
}

TEST(MemoryRecordManagerTest, EveryChangeAndEmptyingAdvanceTheTableState) {
  Records records;
  std::int32_t state = records.Manager.FTableState;
  // Compares with the state seen at the previous call and then moves that mark forward, so each
  // check covers only the changes made since the last one.
  const auto advanced = [&] {
    const bool moved = records.Manager.FTableState > state;
    state = records.Manager.FTableState;
    return moved;
  };
  records.Add(1);
  EXPECT_TRUE(advanced());
  const std::uint8_t buffer[kRecordSize] = {2};
  ASSERT_TRUE(records.Manager.UpdateRecord(kSession, buffer, {0, 0}));
  EXPECT_TRUE(advanced());
  records.Add(3);
  ASSERT_TRUE(records.Delete(0));
  // Called only to move the mark past the add and the delete; the next check then measures Empty
  // alone.
  advanced();
  records.Manager.Empty(kSession);
  EXPECT_TRUE(advanced());
  // Emptying gives up the slots themselves, not just the records in them.
  EXPECT_EQ(records.Manager.AllocatedRecordCount(), 0);
}

TEST(MemoryRecordManagerTest, ReadsOfSlotsAndEnds) {
  Records records;
  // Leaves slots 0 and 2 in use around a hole at 1, the layout all the cases below refer to.
  records.AddMany(3);
  ASSERT_TRUE(records.Delete(1));
  struct Case {
    const char* Name;
    TQDBGetRecordMode Mode;
    bool First, Last;
    // The slot navigation starts from. A position flag outranks it: "next from the first position"
    // starts from 7, which does not exist, and still finds slot 0.
    std::int32_t From;
    TQDBGetRecordResult Result;
    std::int32_t Slot;
  };
  const Case cases[] = {
      {"current in use", grmCurrent, false, false, 2, grrOK, 2},
      {"current deleted", grmCurrent, false, false, 1, grrError, -1},
      {"current past the last", grmCurrent, false, false, 3, grrError, -1},
      {"current at the first position", grmCurrent, true, false, 0, grrError, -1},
      {"current at the last position", grmCurrent, false, true, 0, grrError, -1},
      {"next over a hole", grmNext, false, false, 0, grrOK, 2},
      {"next past the last", grmNext, false, false, 2, grrEOF, -1},
      {"next from the first position", grmNext, true, false, 7, grrOK, 0},
      {"next from the last position", grmNext, false, true, 0, grrEOF, -1},
      {"prior over a hole", grmPrior, false, false, 2, grrOK, 0},
      {"prior before slot 1", grmPrior, false, false, 0, grrBOF, -1},
      {"prior from the last position", grmPrior, false, true, 0, grrOK, 2},
      {"prior from the first position", grmPrior, true, false, 2, grrBOF, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQDBNavigationInfo info;
    std::uint8_t buffer[kRecordSize] = {};
    info.GetRecordMode = c.Mode;
    info.FirstPosition = c.First;
    info.LastPosition = c.Last;
    info.RecordID = {c.From, 0};
    info.RecordBuffer = buffer;
    records.Manager.GetRecordBuffer(kSession, info);
    EXPECT_EQ(info.GetRecordResult, c.Result);
    // Without a record there is no slot or content to compare, which is why those cases carry -1.
    if (c.Result != grrOK) continue;
    EXPECT_EQ(info.RecordID.PageNo, c.Slot);
    // The first byte is the low byte of the stored value, and the value equals the slot.
    EXPECT_EQ(buffer[0], c.Slot);
    EXPECT_FALSE(info.FirstPosition || info.LastPosition);
  }
  Records empty;
  // A manager that has never held a record answers with grrEOF, not grrError.
  EXPECT_EQ(empty.ReadCurrent(0), grrEOF);
}

// Record numbers in slot order, through the fast path and through the flag bytes.
TEST(MemoryRecordManagerTest, RecordNumbersAcrossDeletions) {
  struct Case {
    const char* Name;
    std::int32_t Slots;
    std::vector<std::int32_t> Deleted;
    std::int64_t RecNo;
    std::int32_t ExpectedSlot;
  };
  // With slot 5 deleted, slots 0 to 4 hold numbers 1 to 5, so number 6 falls on slot 6. With 8 to
  // 15 deleted, slots 0 to 7 take numbers 1 to 8 and number 9 is slot 16.
  const Case cases[] = {
      {"no deletion", 10, {}, 6, 5},
      {"slot 5 of 0..9 deleted", 10, {5}, 6, 6},
      {"slot 8 of 0..9 deleted", 10, {8}, 9, 9},
      {"the first slots deleted", 10, {0, 1, 2}, 1, 3},
      {"a whole flag byte deleted", 20, {8, 9, 10, 11, 12, 13, 14, 15}, 9, 16},
      {"the last record", 20, {0, 19}, 18, 18},
      {"past the count", 10, {5}, 10, -1},
      {"zero", 10, {}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Records records;
    records.AddMany(c.Slots);
    for (std::int32_t slot : c.Deleted) ASSERT_TRUE(records.Delete(slot));
    EXPECT_EQ(records.Manager.NoRecordsDeleted(), c.Deleted.empty());
    EXPECT_EQ(records.Manager.SlotOfRecNo(c.RecNo), c.ExpectedSlot);
    // The two lookups must be inverses, but only where the number names a record.
    if (c.ExpectedSlot >= 0) {
      EXPECT_EQ(records.Manager.RecNoOfSlot(c.ExpectedSlot), c.RecNo);
    }
  }
  // After deletions every record in use has its rank, whatever the stale flags past
  // the last slot say.
  Records records(16);
  records.AddMany(40);
  // Deleting from the top down pulls the last slot back to 19 one step at a time, while the 48
  // allocated slots stay.
  for (std::int32_t slot = 39; slot >= 20; --slot) ASSERT_TRUE(records.Delete(slot));
  // Removes 3, 7, 11, 15 and 19. The last of these is also the upper bound, so 15 records remain
  // and slot 18 becomes the last.
  for (std::int32_t slot = 3; slot < 20; slot += 4) ASSERT_TRUE(records.Delete(slot));
  std::int64_t recNo = 0;
  for (std::int32_t slot = 0; slot < 20; ++slot) {
    if (slot % 4 == 3) continue;
    ++recNo;
    EXPECT_EQ(records.Manager.SlotOfRecNo(recNo), slot);
    EXPECT_EQ(records.Manager.RecNoOfSlot(slot), recNo);
  }
  EXPECT_EQ(recNo, records.Manager.FRecordCount);
  // Slots 0 to 47 are allocated for 40 records in steps of 16, so 48 is the first slot outside
  // them.
  EXPECT_EQ(records.Manager.RecNoOfSlot(48), -1);
}

// The approximate record number lies in 1..RecordCount whatever the holes.
TEST(MemoryRecordManagerTest, ApproximateRecordNumbersScaleTheSlotToTheCount) {
  Records ten;
  ten.AddMany(10);
  struct Case {
    std::int32_t Slot;
    std::int64_t Expected;
  };
  // Without holes the approximation is exact, slot plus 1. Slots outside the range in use give -1.
  for (const Case& c : {Case{0, 1}, Case{4, 5}, Case{9, 10}, Case{10, -1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.Slot);
    EXPECT_EQ(ten.Manager.GetApproximateRecNo(kSession, {c.Slot, 0}), c.Expected);
  }

  Records sparse(1000000);
  sparse.AddMany(1000001);
  // Keeps only the two ends, slots 0 and 1000000, so the slots asked about between them are
  // deleted ones and still get a number.
  for (std::int32_t slot = 1; slot < 1000000; ++slot) ASSERT_TRUE(sparse.Delete(slot));
  ASSERT_EQ(sparse.Manager.FRecordCount, 2);
  EXPECT_EQ(sparse.Manager.GetApproximateRecNo(kSession, {0, 0}), 1);
  EXPECT_EQ(sparse.Manager.GetApproximateRecNo(kSession, {1000000, 0}), 2);
  // The expected values agree with 1 + round(slot * (count - 1) / last slot). Slot 500000 gives
  // 0.5, which rounds to 0 and yields 1; slot 500001 rounds up and yields 2.
  EXPECT_EQ(sparse.Manager.GetApproximateRecNo(kSession, {500000, 0}), 1);  // a half, to even
  EXPECT_EQ(sparse.Manager.GetApproximateRecNo(kSession, {500001, 0}), 2);

  Records one;
  one.AddMany(3);
  // Leaves slot 1 as both first and last, so the range to scale over has no width. The answer must
  // still be 1.
  ASSERT_TRUE(one.Delete(0));
  ASSERT_TRUE(one.Delete(2));
  EXPECT_EQ(one.Manager.GetApproximateRecNo(kSession, {1, 0}), 1);
  Records empty;
  EXPECT_EQ(empty.Manager.GetApproximateRecNo(kSession, {0, 0}), -1);
}

TEST(MemoryRecordManagerTest, CompareRecordIDByTheSlotAlone) {
  Records records;
  // Item numbers 0 and 7 differ, yet the IDs are equal because the slot is the same.
  EXPECT_EQ(records.Manager.CompareRecordID({3, 0}, {3, 7}), 0);
  EXPECT_EQ(records.Manager.CompareRecordID({4, 0}, {3, 0}), 1);
  EXPECT_EQ(records.Manager.CompareRecordID({2, 0}, {3, 0}), -1);
}

TEST(MemoryRecordManagerTest, ARecordSizeOf0IsRefusedOutsideDesignMode) {
  EXPECT_QDB_ERROR(TQDBMemoryRecordManager(0, 1000), 10011, "Invalid record size = 0 - Native error: 10011");
  SetEngineDesignMode(true);
  EXPECT_NO_THROW(TQDBMemoryRecordManager(0, 1000));
  // Design mode is a global switch, so it has to be off again before other tests run.
  SetEngineDesignMode(false);
}

}  // namespace
}  // namespace qdb
