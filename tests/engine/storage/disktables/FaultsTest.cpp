// A full disk or a failing disk during record changes and table creation and
// deletion: each write (or sync) of the change fails from one on in turn. The error
// names the cause; reopened, and repaired where the file asks for it by copying every
// row into a new file, the table holds every committed row the change did not touch,
// and its index agrees with its rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/FileFaults.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;

const std::vector<Dish> kCommitted = {{"Pelmeni", "dough photo"}, {"Borscht", ""}, {"Kasha", std::string(6000, 'k')}};

// A change and the row it touches, which a file cut off in its commit may hold
// before, after or half-way (a photo whose pages were not written yet).
struct Change {
  const char* Name;
  std::function<void(DiskFixture&)> Run;
  std::string Touched;
};

// Seeks the row titled Title.
void SeekTitle(TestCursor& Cursor, const std::string& Title) {
  Cursor.InternalFirst();
  while (Cursor.GetRecordBuffer(grmNext) == grrOK)
    if (GetText(Cursor, dTitle) == Title) return;
  FAIL() << Title;
}

const Change kChanges[] = {
    {"insert", [](DiskFixture& f) { f.AddDish(f.Open(f.Session), "Shchi", std::string(9000, 's')); }, "Shchi"},
    {"update",
     [](DiskFixture& f) {
       TestCursor& dishes = f.Open(f.Session);
       SeekTitle(dishes, "Borscht");
       dishes.Edit([&] {
         SetText(dishes, dTitle, "Green borscht");
         f.WritePhoto(dishes, "sorrel photo");
       });
     },
     "Borscht"},
    {"delete",
     [](DiskFixture& f) {
       TestCursor& dishes = f.Open(f.Session);
       SeekTitle(dishes, "Kasha");
       dishes.InternalDelete();
     },
     "Kasha"},
    {"create table", [](DiskFixture& f) { f.CreateDishes(f.Session, "Menus"); }, ""},
    {"delete table",
     [](DiskFixture& f) {
       f.CreateDishes(f.Session, "Menus");
       TestCursor cursor(f.Session, "Menus");
       f.Database->FindOrCreateTableData(cursor)->DeleteTable(&cursor, false);
     },
     ""},
};

class FaultsTest : public ::testing::TestWithParam<std::tuple<Call, int>> {
protected:
  static void Prepare(DiskFixture& f) {
    f.Connect(f.Session);
    f.CreateDishes(f.Session);
    TestCursor& dishes = f.Open(f.Session);
    for (const Dish& row : kCommitted) ASSERT_TRUE(f.AddDish(dishes, row.Title, row.Photo));
    f.Cursors.clear();
  }
};

TEST_P(FaultsTest, EveryCommittedRowSurvivesAFailingChange) {
  const auto [call, error] = GetParam();
  for (const Change& change : kChanges) {
    int calls = 0;
    {
      DiskFixture f;
      Prepare(f);
      FileFaults counting;
      change.Run(f);
      calls = counting.Calls(call);
    }
    for (int failing = 1; failing <= calls; ++failing) {
      SCOPED_TRACE(testing::Message() << change.Name << ": call " << failing << " of " << calls);
      DiskFixture f;
      Prepare(f);
      {
        FileFaults faults;
        faults.FailFrom(call, error, failing, calls + 2);
        try {
          change.Run(f);
          if (!f.Cursors.empty() && f.Cursors.back()->FErrorCode != 0) ADD_FAILURE() << "the post failed silently";
          ADD_FAILURE() << "no error";
        } catch (const EQDBException& e) {
          EXPECT_NE(e.Message().find(std::strerror(error)), std::string::npos) << e.Message();
        }
        f.DisconnectAll();
      }
      std::vector<Dish> rows;
      try {
        rows = DishesAfterRepair(f);
      } catch (const EQDBException& e) {
        ADD_FAILURE() << "reading back: " << e.Message() << " repair " << f.Session.RepairNeeded;
      }
      for (const Dish& row : kCommitted) {
        if (row.Title != change.Touched) {
          EXPECT_TRUE(std::find(rows.begin(), rows.end(), row) != rows.end()) << row.Title;
        }
      }
    }
  }
}

// A creation whose commit fails: when the failure came before anything of the
// commit reached the file, the table list in memory names only what the file holds
// and the name is free again at once; a commit cut off later leaves a file that asks
// for repair or holds the whole table.
TEST(TableListFaultsTest, AFailedCommitOfACreationLeavesTheListAsTheFileHoldsIt) {
  std::vector<std::string> log;
  {
    DiskFixture f;
    f.Connect(f.Session);
    CallLog calls;
    f.CreateDishes(f.Session, "Menus");
    log = calls.Log;
  }
  // The commit begins with mark 1: the header write followed by a sync.
  int writes = 0, mark1 = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("write@", 0) != 0) continue;
    ++writes;
    if (mark1 == 0 && log[i] == "write@0" && i + 1 < log.size() && log[i + 1] == "sync") mark1 = writes;
  }
  ASSERT_GT(mark1, 0);
  for (int failing = mark1; failing <= writes; ++failing) {
    SCOPED_TRACE("write " + std::to_string(failing));
    DiskFixture f;
    f.Connect(f.Session);
    {
      FileFaults faults;
      for (int passing = 1; passing < failing; ++passing)
        faults.Limit(Call::PWrite, std::numeric_limits<std::size_t>::max());
      for (int bad = failing; bad <= writes + 2; ++bad) faults.Fail(Call::PWrite, ENOSPC);
      EXPECT_THROW(f.CreateDishes(f.Session, "Menus"), EQDBException);
    }
    plat::TStringList names;
    if (failing == mark1) {
      f.Database->GetTablesList(names);
      EXPECT_EQ(names.Text(), "");
      f.CreateDishes(f.Session, "Menus");
      EXPECT_TRUE(f.AddDish(f.Open(f.Session, "Menus"), "Sunday"));
      continue;
    }
    f.Reopen();
    if (f.Session.RepairNeeded) continue;
    f.Database->GetTablesList(names);
    EXPECT_EQ(names.Text(), "Menus\n");
    EXPECT_TRUE(f.AddDish(f.Open(f.Session, "Menus"), "Sunday"));
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, FaultsTest,
                         ::testing::Values(std::tuple{Call::PWrite, ENOSPC}, std::tuple{Call::PWrite, EIO},
                                           std::tuple{Call::FDataSync, EIO}));

}  // namespace
}  // namespace qdb::test
