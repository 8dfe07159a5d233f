#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/file/QDBPageType.h"
#include "engine/storage/temporary/QDBTemporaryPageManager.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"
#include "tests/engine/storage/SingleSession.h"

namespace qdb {
namespace {

using test::kSession;

constexpr std::int32_t kPage = TQDBTemporaryPageManager::kPageSize;

// Free memory that makes a budget of Pages memory pages.
constexpr std::int64_t FreeMemoryForPages(std::int64_t Pages) { return Pages * kPage * 10; }

// The store operations, open to the tests.
class Pages : public TQDBTemporaryPageManager {
public:
  using TQDBTemporaryPageManager::InternalWritePage;
  using TQDBTemporaryPageManager::SetCacheCapacity;
  using TQDBTemporaryPageManager::TQDBTemporaryPageManager;

  // Adds a page whose bytes are all Value, applies it and gives its number.
  std::int32_t Add(std::uint8_t Value) {
    std::int32_t pageNo = -1;
    {
      TQDBPageGuard pages(*this);
      TQDBPage* page = pages.AddPage(kSession, ptTableIndex);
      std::fill(page->PageData(), page->PageData() + kPage, Value);
      pageNo = page->PageNo();
    }
    ApplyChanges(kSession);
    return pageNo;
  }
  void Remove(std::int32_t PageNo) {
    RemovePage(kSession, PageNo);
    ApplyChanges(kSession);
  }
  std::uint8_t Byte(std::int32_t PageNo, std::int32_t Offset) {
    TQDBPageGuard pages(*this);
    return pages.GetPage(kSession, PageNo, ptTableIndex, true)->PageData()[Offset];
  }
  // The page file's size and the bytes it holds at Offset.
  std::int64_t FileSize() const { return const_cast<TQDBFileStream*>(PageFile())->Size(); }
  std::vector<std::uint8_t> FileBytes(std::int64_t Offset, std::size_t Count) const {
    std::vector<std::uint8_t> bytes(Count);
    bytes.resize(
        static_cast<std::size_t>(std::max<ssize_t>(pread(PageFile()->Handle(), bytes.data(), Count, Offset), 0)));
    return bytes;
  }
};

class TemporaryPageManagerTest : public testing::Test {
protected:
  void SetUp() override { Folder.UseAsTemporaryFolder(); }

  test::TempDir Folder;
};

TEST_F(TemporaryPageManagerTest, KeepsHeaderlessPagesOf4096BytesWithinATenthOfTheFreeMemory) {
  const struct {
    std::int64_t FreeMemory;
    std::int32_t Budget;
  } cases[] = {{0, 0},
               {FreeMemoryForPages(1) - 1, 0},
               {FreeMemoryForPages(3), 3},
               {std::int64_t{0xFFFFFFFF}, 104857},
               {std::int64_t{1} << 50, 2147483647}};
  for (const auto& c : cases) {
    Pages pages(false, c.FreeMemory);
    EXPECT_EQ(pages.MaxMemoryPageCount(), c.Budget) << c.FreeMemory;
    EXPECT_EQ(pages.PageSize(), 4096);
    EXPECT_EQ(pages.PageHeaderSize(), 0);
    EXPECT_EQ(pages.GetPageCount(), 0);
  }
}

// The first file page gets number MaxMemoryPageCount and lies at that many pages into
// the page file, which then grows to one and a half times the length it needs.
TEST_F(TemporaryPageManagerTest, FirstFilePageFollowsTheMemoryPages) {
  for (const std::int32_t budget : {0, 1, 3}) {
    Pages pages(false, FreeMemoryForPages(budget));
    for (std::int32_t n = 0; n < budget; ++n) EXPECT_EQ(pages.Add(static_cast<std::uint8_t>(n + 1)), n);
    EXPECT_EQ(pages.PageFile(), nullptr);
    EXPECT_EQ(pages.Add(0xAB), budget);
    ASSERT_NE(pages.PageFile(), nullptr);
    EXPECT_EQ(pages.FileSize(), std::int64_t{budget + 1} * 4096 * 3 / 2) << budget;
    EXPECT_EQ(pages.FileBytes(std::int64_t{budget} * kPage, kPage), std::vector<std::uint8_t>(kPage, 0xAB));
    // What lies before the first file page is never written.
    EXPECT_EQ(pages.FileBytes(0, std::size_t(budget) * kPage),
              std::vector<std::uint8_t>(std::size_t(budget) * kPage, 0));
    for (std::int32_t n = 0; n < budget; ++n) EXPECT_EQ(pages.Byte(n, 4095), n + 1);
    EXPECT_EQ(pages.Byte(budget, 4095), 0xAB);
    EXPECT_EQ(pages.GetPageCount(), budget + 1);
    EXPECT_TRUE(Folder.Entries().empty());
  }
}

TEST_F(TemporaryPageManagerTest, PageFileGrowsByHalfOfWhatItNeeds) {
  Pages pages(false, FreeMemoryForPages(0));
  const std::int64_t sizes[] = {6144, 12288, 12288, 24576, 24576, 24576, 43008};
  for (const std::int64_t size : sizes) {
    pages.Add(1);
    EXPECT_EQ(pages.FileSize(), size) << pages.AllocatedPageCount();
  }
}

// While memory page numbers remain, a freed one is handed out again; once the budget's
// numbers are all handed out, new pages are file pages, whose numbers never return.
TEST_F(TemporaryPageManagerTest, FilePageNumbersAreNeverReused) {
  Pages pages(false, FreeMemoryForPages(3));
  ASSERT_EQ(pages.Add(1), 0);
  ASSERT_EQ(pages.Add(2), 1);
  pages.Remove(0);
  EXPECT_FALSE(pages.IsPageInUse(0));
  EXPECT_EQ(pages.Add(3), 0);
  EXPECT_EQ(pages.Add(4), 2);
  EXPECT_EQ(pages.Add(5), 3);
  pages.Remove(3);
  EXPECT_EQ(pages.Add(6), 4);
  pages.Remove(1);
  EXPECT_EQ(pages.Add(7), 5);
  EXPECT_EQ(pages.GetPageCount(), 4);
  const std::int64_t sizeBefore = pages.FileSize();
  pages.Remove(5);
  EXPECT_EQ(pages.FileSize(), sizeBefore);
  const struct {
    std::int32_t PageNo;
    bool InUse;
    std::uint8_t Byte;
  } expected[] = {{0, true, 3}, {1, false, 0}, {2, true, 4}, {3, false, 0}, {4, true, 6}, {5, false, 0}};
  for (const auto& e : expected) {
    EXPECT_EQ(pages.IsPageInUse(e.PageNo), e.InUse) << e.PageNo;
    if (e.InUse) {
      EXPECT_EQ(pages.Byte(e.PageNo, 0), e.Byte) << e.PageNo;
    }
  }
}

// File pages the cache let go are read back from the page file.
TEST_F(TemporaryPageManagerTest, ReadsFilePagesBackFromThePageFile) {
  Pages pages(false, FreeMemoryForPages(2));
  pages.SetCacheCapacity(1);
  for (std::int32_t n = 0; n < 8; ++n) ASSERT_EQ(pages.Add(static_cast<std::uint8_t>(0x10 + n)), n);
  for (std::int32_t n = 7; n >= 0; --n) EXPECT_EQ(pages.Byte(n, 4095), 0x10 + n) << n;
  {
    TQDBPageGuard guard(pages);
    TQDBPage* page = guard.GetPage(kSession, 5, ptTableIndex, true);
    page->PageData()[1] = 0x77;
    page->SetIsDirty(true);
  }
  pages.ApplyChanges(kSession);
  pages.Byte(0, 0);
  EXPECT_EQ(pages.Byte(5, 1), 0x77);
  EXPECT_EQ(pages.FileBytes(5 * kPage + 1, 1), std::vector<std::uint8_t>{0x77});
}

TEST_F(TemporaryPageManagerTest, WithTemporaryFilesDisabledEveryPageStaysInMemory) {
  Pages pages(true, FreeMemoryForPages(1));
  for (std::int32_t n = 0; n < 60; ++n) EXPECT_EQ(pages.Add(static_cast<std::uint8_t>(n)), n);
  EXPECT_EQ(pages.PageFile(), nullptr);
  pages.Remove(7);
  EXPECT_EQ(pages.Add(99), 7);
  EXPECT_EQ(pages.Byte(59, 100), 59);
  EXPECT_EQ(pages.Byte(7, 100), 99);
}

TEST_F(TemporaryPageManagerTest, RefusesPagesNotInUse) {
  Pages pages(false, FreeMemoryForPages(1));
  pages.Add(1);
  pages.Add(2);
  pages.Remove(1);
  for (const std::int32_t pageNo : {1, 2, -1}) {
    TQDBPageGuard guard(pages);
    EXPECT_QDB_ERROR(guard.GetPage(kSession, pageNo, ptTableIndex, true), 10396,
                     "Page allocation not released - Native error: 10396");
  }
  TQDBPage page(&pages);
  page.AllocPageBuffer();
  page.SetPageNo(1);
  EXPECT_QDB_ERROR(pages.InternalWritePage(page), 10397, "Page allocation not released - Native error: 10397");
}

// Memory pages are changed in place, so a cancel keeps a session's pages as a commit
// does: what a tree links stays in use and holds what was written, on both kinds of
// page.
TEST_F(TemporaryPageManagerTest, CancelKeepsTheSessionsPages) {
  Pages pages(false, FreeMemoryForPages(1));
  std::vector<std::int32_t> added;
  {
    TQDBPageGuard guard(pages);
    for (std::uint8_t value : {0x11, 0x22, 0x33}) {
      TQDBPage* page = guard.AddPage(kSession, ptTableIndex);
      page->PageData()[0] = value;
      added.push_back(page->PageNo());
    }
  }
  pages.CancelChanges(kSession);
  EXPECT_EQ(added, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(pages.GetPageCount(), 3);
  EXPECT_EQ(pages.Byte(0, 0), 0x11);
  EXPECT_EQ(pages.Byte(2, 0), 0x33);
  EXPECT_EQ(pages.FileBytes(2 * kPage, 1), std::vector<std::uint8_t>{0x33});
  EXPECT_EQ(pages.Add(0x44), 3);
}

}  // namespace
}  // namespace qdb
