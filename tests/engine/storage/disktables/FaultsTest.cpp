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
#include "tests/engine/storage/disktables/FailingDisk.h"
#include "tests/support/FileFaults.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;

const std::vector<Dish> kCommitted = {{"Pelmeni", "dough photo"}, {"Borscht", ""}, {"Kasha", std::string(6000, 'k')}};

// A change and the row it touches, which a file cut off in its commit may hold
// before, after or half-way (a photo whose pages were not written yet).
struct CutChange {
  const char* Name;
  std::function<void(DiskFixture&)> Run;
  std::string Touched;
  // A change of the table list stands once the list is in the file, and then returns:
  // the names the list holds then. Nil for a record change, which always raises.
  const char* TablesAfter = nullptr;
};


const CutChange kChanges[] = {
    {"insert", [](DiskFixture& f) { f.AddDish(f.Open(f.Session), "Shchi", std::string(9000, 's')); }, "Shchi"},
    {"update",
     [](DiskFixture& f) {
       TestCursor& dishes = f.Open(f.Session);
       ASSERT_TRUE(FindTitle(dishes, "Borscht"));
       dishes.Edit([&] {
         SetText(dishes, dTitle, "Green borscht");
         f.WritePhoto(dishes, "sorrel photo");
       });
     },
     "Borscht"},
    {"delete",
     [](DiskFixture& f) {
       TestCursor& dishes = f.Open(f.Session);
       ASSERT_TRUE(FindTitle(dishes, "Kasha"));
       dishes.InternalDelete();
     },
     "Kasha"},
    {"create table", [](DiskFixture& f) { f.CreateDishes(f.Session, "Menus"); }, "", "Dishes\nMenus\n"},
    {"delete table",
     [](DiskFixture& f) {
       f.CreateDishes(f.Session, "Menus");
       TestCursor cursor(f.Session, "Menus");
       f.Database->FindOrCreateTableData(cursor)->DeleteTable(&cursor, false);
     },
     "", "Dishes\n"},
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
  for (const CutChange& change : kChanges) {
    const auto run = [&change](DiskFixture& f) {
      change.Run(f);
      if (!f.Cursors.empty() && f.Cursors.back()->FErrorCode != 0) ADD_FAILURE() << "the post failed silently";
    };
    // A change of the table list that returned is checked before the disconnect, which
    // runs on the failing disk.
    std::string tablesAfter;
    const auto settle = [&](DiskFixture& f) {
      plat::TStringList names;
      f.Database->GetTablesList(names);
      tablesAfter = names.Text();
      f.DisconnectAll();
    };
    RunOnFailingDisk(call, error, change.Name, Prepare, run, settle, [&](DiskFixture& f, bool Failed) {
      if (!Failed && change.TablesAfter == nullptr) ADD_FAILURE() << "no error";
      if (!Failed && change.TablesAfter != nullptr) {
        EXPECT_EQ(tablesAfter, change.TablesAfter);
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
    });
  }
}

// A creation whose commit fails at any write from its first mark on: the table's own
// pages go first, and the list names it in a commit of its own. A creation that raises
// leaves the list without it, in memory and in the file, and the name free (a commit
// whose outcome is unknown, in the file once it is opened again); one that returns
// leaves it listed and usable.
TEST(TableListFaultsTest, ACreationRaisesExactlyWhenTheListDoesNotNameTheTable) {
  std::vector<std::string> log;
  {
    DiskFixture f;
    f.Connect(f.Session);
    CallLog calls;
    f.CreateDishes(f.Session, "Menus");
    log = calls.Log;
  }
  // The first commit begins with mark 1: the header write followed by a sync. The
  // journal's writes count as writes too.
  int writes = 0, mark1 = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].find("write@") == std::string::npos) continue;
    ++writes;
    if (mark1 == 0 && log[i] == "write@0" && i + 1 < log.size() && log[i + 1] == "sync") mark1 = writes;
  }
  ASSERT_GT(mark1, 0);
  bool sawFailure = false, sawSuccess = false;
  for (int failing = mark1; failing <= writes + 1; ++failing) {
    SCOPED_TRACE("write " + std::to_string(failing));
    DiskFixture f;
    f.Connect(f.Session);
    bool failed = false;
    std::int32_t code = 0;
    {
      FileFaults faults;
      for (int passing = 1; passing < failing; ++passing)
        faults.Limit(Call::PWrite, std::numeric_limits<std::size_t>::max());
      for (int bad = failing; bad <= writes + 2; ++bad) faults.Fail(Call::PWrite, ENOSPC);
      try {
        f.CreateDishes(f.Session, "Menus");
      } catch (const EQDBException& Failure) {
        failed = true;
        code = Failure.NativeError;
      }
    }
    (failed ? sawFailure : sawSuccess) = true;
    const std::string listed = failed ? "" : "Menus\n";
    plat::TStringList names;
    // A commit whose outcome is unknown (30614) is settled by the next opener.
    if (code != 30614) {
      f.Database->GetTablesList(names);
      EXPECT_EQ(names.Text(), listed) << "the open database";
    }
    f.Reopen();
    names.Clear();
    f.Database->GetTablesList(names);
    EXPECT_EQ(names.Text(), listed) << "the file opened again";
    if (failed) f.CreateDishes(f.Session, "Menus");
    EXPECT_TRUE(f.AddDish(f.Open(f.Session, "Menus"), "Sunday"));
  }
  EXPECT_TRUE(sawFailure);
  EXPECT_TRUE(sawSuccess);
}

INSTANTIATE_TEST_SUITE_P(Writes, FaultsTest,
                         ::testing::Values(std::tuple{Call::PWrite, ENOSPC}, std::tuple{Call::PWrite, EIO},
                                           std::tuple{Call::FDataSync, EIO}));

}  // namespace
}  // namespace qdb::test
