// A photo changed in a transaction whose commit fails on a full disk from one of its
// writes on, rolled back while the disk is still full, then written again and committed
// once space is free: the reopened file (repaired when the failed commit left it marked
// for repair) holds the value of the second commit, and every other row as it was.
// This is what an editor does that keeps the user's edits after a failed save and saves
// them again later.

#include <gtest/gtest.h>

#include <map>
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

}  // namespace
}  // namespace qdb::test
