// What a session knows of a table's cached pages: loaded only within one unbroken
// stretch of its ltS and ltRW locks on the table, and the innermost work table decides.

#include "engine/storage/disk/QDBDiskTablePagesCacheManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace qdb::test {
namespace {

// Holds the answer of GetWorkTableState as one value, so a single comparison covers the flag and
// both output arguments. The cases therefore also pin which table and state are reported when the
// flag is false.
struct TWorkState {
  bool Valid;
  std::int32_t TableID;
  std::int32_t TableState;
  bool operator==(const TWorkState&) const = default;
};

// Both outputs start at 0, so {false, 0, 0} is what a session without a work table gives, whether
// the call leaves them alone or sets them to 0.
TWorkState WorkState(TQDBDiskTablePagesCacheManager& Manager, std::int32_t SessionID) {
  TWorkState state{false, 0, 0};
  state.Valid = Manager.GetWorkTableState(SessionID, state.TableID, state.TableState);
  return state;
}

TEST(TablePagesCacheManagerTest, TheLoadedStateHoldsWithinOneStretchOfLocks) {
  struct {
    const char* Name;
    std::function<void(TQDBDiskTablePagesCacheManager&)> Steps;
    TWorkState Expected;
  } const cases[] = {
      {"no work table", [](TQDBDiskTablePagesCacheManager&) {}, {false, 0, 0}},
      {"a read under ltS with the state loaded",
       [](TQDBDiskTablePagesCacheManager& M) {
         M.TableIsSLocked(0, 7);
         M.SetIsMostUpdatedLoaded(0, 7, 5);
         M.BeginWorkWithTable(0, 7);
       },
       {true, 7, 5}},
      {"a later load of the same stretch keeps the first state",
       [](TQDBDiskTablePagesCacheManager& M) {
         M.TableIsSLocked(0, 7);
         M.SetIsMostUpdatedLoaded(0, 7, 5);
         // The second load brings state 6, but 5 is still expected: within a stretch the first
         // loaded state stands.
         M.SetIsMostUpdatedLoaded(0, 7, 6);
         M.BeginWorkWithTable(0, 7);
       },
       {true, 7, 5}},
      {"work on a table without a lock",
       [](TQDBDiskTablePagesCacheManager& M) {
         // Without a lock the state 5 is still reported, yet not as valid: validity takes both a
         // load and a held lock.
         M.SetIsMostUpdatedLoaded(0, 7, 5);
         M.BeginWorkWithTable(0, 7);
       },
       {false, 7, 5}},
      {"a lock without a load",
       [](TQDBDiskTablePagesCacheManager& M) {
         M.TableIsRWLocked(0, 7);
         // With nothing loaded, the table is named but its state reads -1.
         M.BeginWorkWithTable(0, 7);
       },
       {false, 7, -1}},
      {"ltS released while ltRW is held keeps the loaded state",
       [](TQDBDiskTablePagesCacheManager& M) {
         M.TableIsRWLocked(0, 7);
         M.TableIsSLocked(0, 7);
         M.SetIsMostUpdatedLoaded(0, 7, 5);
         // The ltRW lock taken first is still held here, so the stretch is unbroken and state 5
         // stays valid.
         M.TableIsSUnlocked(0, 7);
         M.BeginWorkWithTable(0, 7);
       },
       {true, 7, 5}},
      {"the last lock of a stretch forgets the load",
       [](TQDBDiskTablePagesCacheManager& M) {
         M.TableIsSLocked(0, 7);
         M.SetIsMostUpdatedLoaded(0, 7, 5);
         M.TableIsSUnlocked(0, 7);
         M.TableIsSUnlocked(0, 7);  // one release too many changes nothing
         // Locking again starts a new stretch, which must not bring back the 5 loaded in the one
         // before.
         M.TableIsSLocked(0, 7);
         M.BeginWorkWithTable(0, 7);
       },
       {false, 7, -1}},
      {"nested work: the inner table decides",
       [](TQDBDiskTablePagesCacheManager& M) {
         M.TableIsSLocked(0, 7);
         M.SetIsMostUpdatedLoaded(0, 7, 5);
         M.TableIsSLocked(0, 8);
         M.SetIsMostUpdatedLoaded(0, 8, 9);
         M.BeginWorkWithTable(0, 7);
         // Table 7 is locked and loaded too, so {true, 8, 9} can only come from the work begun
         // last.
         M.BeginWorkWithTable(0, 8);
       },
       {true, 8, 9}},
      {"nested work ended: the outer table again",
       [](TQDBDiskTablePagesCacheManager& M) {
         M.TableIsSLocked(0, 7);
         M.SetIsMostUpdatedLoaded(0, 7, 5);
         M.BeginWorkWithTable(0, 7);
         // Table 8 has neither lock nor load; ending its work must bring back table 7 with its
         // state 5 intact.
         M.BeginWorkWithTable(0, 8);
         M.EndWorkWithTable(0, 8);
       },
       {true, 7, 5}},
      {"another session's work counts not",
       [](TQDBDiskTablePagesCacheManager& M) {
         M.TableIsSLocked(3, 7);
         M.SetIsMostUpdatedLoaded(3, 7, 5);
         M.BeginWorkWithTable(3, 7);
       },
       {false, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new manager for each case keeps locks, loads and open work from reaching the next one.
    TQDBDiskTablePagesCacheManager manager;
    c.Steps(manager);
    EXPECT_EQ(WorkState(manager, 0), c.Expected);
  }
}

TEST(TablePagesCacheManagerTest, TheSystemSessionsHaveTheirOwnEntries) {
  TQDBDiskTablePagesCacheManager manager;
  manager.TableIsSLocked(-2, 4);
  manager.SetIsMostUpdatedLoaded(-2, 4, 1);
  manager.BeginWorkWithTable(-2, 4);
  EXPECT_EQ(WorkState(manager, -2), (TWorkState{true, 4, 1}));
  EXPECT_EQ(WorkState(manager, -1), (TWorkState{false, 0, 0}));
  // The load session -2 made for table 4 must not show for session -1.
  EXPECT_FALSE(manager.GetIsMostUpdatedLoaded(-1, 4));
  // A session ID that no earlier call used is answered like one without work.
  EXPECT_EQ(WorkState(manager, 40), (TWorkState{false, 0, 0}));
}

}  // namespace
}  // namespace qdb::test
