// A photo changed in a transaction whose commit fails on a full disk from one of its
// writes on, rolled back while the disk is still full, then written again and committed
// once space is free: the reopened file (repaired when the failed commit left it marked
// for repair) holds the value of the second commit, and every other row as it was.
// This is what an editor does that keeps the user's edits after a failed save and saves
// them again later. The same holds for a change of many values whose commit deletes
// the values it released, when the change is made again while the disk still fails.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/engine/storage/disktables/FailingDisk.h"
#include "tests/support/FileFaults.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;

// Small values share a page with the other rows' photos; large ones have pages of their
// own (the page is 4096 bytes).
const std::string kSmall = "dough photo", kOtherSmall = "sorrel photo";
const std::string kLarge(6000, 'k'), kOtherLarge(9000, 's');
const std::vector<Dish> kCommittedBeforeRetry = {{"Pelmeni", kSmall}, {"Borscht", "beet photo"}, {"Kasha", kLarge}};

struct Retry {
  const char* Name;
  std::string Title;
  std::string Photo;
};

const Retry kRetries[] = {
    {"small to small", "Pelmeni", kOtherSmall},
    {"small to large", "Pelmeni", kOtherLarge},
    {"large to small", "Kasha", kOtherSmall},
    {"large to large", "Kasha", kOtherLarge},
    {"small to empty", "Pelmeni", ""},
};


// Writes the row's photo in a transaction; a failed commit is rolled back, as the
// editor does, and raises.
void CommitPhoto(DiskFixture& f, TestCursor& Dishes, const Retry& retry) {
  f.Session.StartTransaction();
  try {
    ASSERT_TRUE(FindTitle(Dishes, retry.Title));
    Dishes.Edit([&] { DiskFixture::WritePhoto(Dishes, retry.Photo); });
    ASSERT_EQ(Dishes.FErrorCode, 0);
    f.Session.Commit(true);
  } catch (...) {
    f.Session.Rollback();
    throw;
  }
}

// The rows by title: an update may move its row in the physical order.
std::map<std::string, std::string> ByTitle(const std::vector<Dish>& Rows) {
  std::map<std::string, std::string> photos;
  for (const Dish& row : Rows) EXPECT_TRUE(photos.emplace(row.Title, row.Photo).second) << row.Title;
  return photos;
}

std::map<std::string, std::string> Expected(const Retry& retry) {
  std::map<std::string, std::string> photos = ByTitle(kCommittedBeforeRetry);
  photos[retry.Title] = retry.Photo;
  return photos;
}

TEST(RetriedCommitTest, ThePhotoWrittenAgainAfterAFailedCommitIsTheOneStored) {
  for (const Retry& retry : kRetries) {
    const auto prepare = [](DiskFixture& f) {
      f.Connect(f.Session);
      f.CreateDishes(f.Session);
      TestCursor& dishes = f.Open(f.Session);
      for (const Dish& row : kCommittedBeforeRetry) ASSERT_TRUE(f.AddDish(dishes, row.Title, row.Photo));
    };
    const auto change = [&retry](DiskFixture& f) { CommitPhoto(f, *f.Cursors.back(), retry); };
    const auto settle = [](DiskFixture&) {};
    RunOnFailingDisk(Call::PWrite, ENOSPC, retry.Name, prepare, change, settle, [&](DiskFixture& f, bool Failed) {
      // A commit whose outcome was unknown left the file to be opened again, cursors gone.
      TestCursor& dishes = f.Cursors.empty() ? f.Open(f.Session) : *f.Cursors.back();
      if (Failed) {
        ASSERT_NO_THROW(CommitPhoto(f, dishes, retry));
      }
      EXPECT_EQ(ByTitle(StoredDishes(dishes)), Expected(retry)) << "before reopening";
      f.DisconnectAll();
      EXPECT_EQ(ByTitle(DishesAfterRepair(f)), Expected(retry)) << "reopened";
    });
  }
}

// Rows of values of a few hundred bytes, several to a page, or of several pages each.
// One transaction deletes every third row, or gives every third row a new value of
// another size: its commit deletes the small values it released, in pages that a
// failed commit may already have written. The commit fails at each write and at each
// sync; the change is rolled back and made again while the disk still fails, which
// fails with the disk's error too, and once more when the disk works, which stores it.
// Every value reads its bytes, in the file reopened too.
struct ManyValues {
  const char* Name;
  bool Deletes;
  std::size_t (*SizeOf)(int Number, bool New);
};

constexpr int kManyRows = 9;
std::size_t SmallSize(int Number, bool New) { return New ? 2000 - 150 * Number : 200 + 150 * Number; }
std::size_t MultiPageSize(int Number, bool New) { return New ? 12000 - 600 * Number : 4500 + 500 * Number; }
bool Changed(int Number) { return Number % 3 == 0; }

std::string ManyTitle(int Number) { return "dish " + std::to_string(Number); }
std::string ManyPhoto(const ManyValues& c, int Number, bool New) {
  return std::string(c.SizeOf(Number, New), char((New ? 'A' : 'a') + Number));
}

std::map<std::string, std::string> ManyBefore(const ManyValues& c) {
  std::map<std::string, std::string> rows;
  for (int number = 1; number <= kManyRows; ++number) rows[ManyTitle(number)] = ManyPhoto(c, number, false);
  return rows;
}

std::map<std::string, std::string> ManyAfter(const ManyValues& c) {
  std::map<std::string, std::string> rows = ManyBefore(c);
  for (int number = 1; number <= kManyRows; ++number) {
    if (!Changed(number)) continue;
    if (c.Deletes)
      rows.erase(ManyTitle(number));
    else
      rows[ManyTitle(number)] = ManyPhoto(c, number, true);
  }
  return rows;
}

void PrepareManyValues(DiskFixture& f, const ManyValues& c) {
  f.Connect(f.Session);
  f.CreateDishes(f.Session);
  TestCursor& dishes = f.Open(f.Session);
  f.Session.StartTransaction();
  for (const auto& [title, photo] : ManyBefore(c)) ASSERT_TRUE(f.AddDish(dishes, title, photo));
  f.Session.Commit(true);
}

// The change in one transaction; a failed commit is rolled back and raises.
void ChangeManyValues(DiskFixture& f, TestCursor& Dishes, const ManyValues& c) {
  f.Session.StartTransaction();
  try {
    for (int number = 1; number <= kManyRows; ++number) {
      if (!Changed(number)) continue;
      ASSERT_TRUE(FindTitle(Dishes, ManyTitle(number)));
      if (c.Deletes)
        Dishes.InternalDelete();
      else
        Dishes.Edit([&] { DiskFixture::WritePhoto(Dishes, ManyPhoto(c, number, true)); });
      ASSERT_EQ(Dishes.FErrorCode, 0);
    }
    f.Session.Commit(true);
  } catch (...) {
    f.Session.Rollback();
    throw;
  }
}

TEST(RetriedCommitTest, AChangeOfManyValuesMadeAgainAfterFailedCommitsIsStoredWhole) {
  const ManyValues cases[] = {
      {"delete small values", true, SmallSize},
      {"update small values", false, SmallSize},
      {"delete multi-page values", true, MultiPageSize},
      {"update multi-page values", false, MultiPageSize},
  };
  for (const ManyValues& c : cases) {
    for (const std::pair<Call, int>& fault : {std::pair{Call::PWrite, ENOSPC}, std::pair{Call::FDataSync, EIO}}) {
      const Call kind = fault.first;
      const int error = fault.second;
      int calls = 0;
      {
        DiskFixture f;
        PrepareManyValues(f, c);
        FileFaults counting;
        ChangeManyValues(f, *f.Cursors.back(), c);
        calls = counting.Calls(kind);
      }
      for (int failing = 1; failing <= calls; ++failing) {
        SCOPED_TRACE(testing::Message() << c.Name << ": call " << int(kind) << " fails from " << failing << " of "
                                        << calls);
        DiskFixture f;
        PrepareManyValues(f, c);
        TestCursor& dishes = *f.Cursors.back();
        const auto failsWithTheDisksError = [&] {
          try {
            ChangeManyValues(f, dishes, c);
          } catch (const EQDBException& e) {
            EXPECT_NE(e.Message().find(std::strerror(error)), std::string::npos) << e.Message();
            return true;
          }
          return false;
        };
        bool failed = false;
        {
          FileFaults faults;
          faults.FailFrom(kind, error, failing, 1 << 20);
          failed = failsWithTheDisksError();
          if (failed) EXPECT_TRUE(failsWithTheDisksError()) << "made again while the disk fails";
        }
        if (failed) {
          ASSERT_NO_THROW(ChangeManyValues(f, dishes, c));
        }
        EXPECT_EQ(ByTitle(StoredDishes(dishes)), ManyAfter(c)) << "before reopening";
        f.DisconnectAll();
        EXPECT_EQ(ByTitle(DishesAfterRepair(f)), ManyAfter(c)) << "reopened";
      }
    }
  }
}

}  // namespace
}  // namespace qdb::test
