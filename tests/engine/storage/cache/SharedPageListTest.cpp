#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>

#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/cache/QDBSharedPageList.h"
#include "engine/storage/file/QDBPageType.h"
#include "tests/engine/storage/cache/StorePageManager.h"

namespace qdb {
namespace {

using test::StorePageManager;

std::vector<std::int32_t> PagesByUse(const TQDBSharedPageList& List) {
  std::vector<std::int32_t> order;
  for (const TQDBPage* page = List.LeastRecent(); page != nullptr; page = TQDBSharedPageList::MoreRecent(page))
    order.push_back(page->PageNo());
  return order;
}

// Random inserts, removals, uses and marks as streamed against a map and two lists in
// order of use, the streamed pages' before the others': a streamed page keeps its
// mark when it leaves and comes back. The page numbers come from a narrow band and
// from multiples of large powers of two, so that probe runs collide, wrap round the
// table's end and are cut by removals; now and then the table is sized ahead for more
// pages, as a commit that shares many does.
TEST(TQDBSharedPageList, AgreesWithAMapAndAListInOrderOfUse) {
  StorePageManager manager;
  std::mt19937 random(7);
  std::vector<std::int32_t> numbers;
  for (std::int32_t n = 0; n < 300; ++n) numbers.push_back(n);
  for (std::int32_t n = 1; n < 200; ++n) numbers.push_back(n << 12);
  std::unordered_map<std::int32_t, std::unique_ptr<TQDBPage>> held, removed;
  std::list<std::int32_t> streamedByUse, othersByUse;
  const auto byUseOf = [&](const TQDBPage& Page) -> std::list<std::int32_t>& {
    return Page.Streamed() ? streamedByUse : othersByUse;
  };
  TQDBSharedPageList list;
  for (int step = 0; step < 40000; ++step) {
    const std::int32_t pageNo = numbers[random() % numbers.size()];
    const auto found = held.find(pageNo);
    const int action = int(random() % 6);
    if (found == held.end()) {
      // A page removed earlier comes back as it left, streamed or not.
      const auto back = removed.find(pageNo);
      std::unique_ptr<TQDBPage> page;
      if (back != removed.end() && action < 3) {
        page = std::move(back->second);
        removed.erase(back);
      } else {
        page = std::make_unique<TQDBPage>(&manager);
        page->SetPageNo(pageNo);
      }
      list.Insert(page.get());
      byUseOf(*page).push_back(pageNo);
      held.emplace(pageNo, std::move(page));
    } else if (action < 2) {
      byUseOf(*found->second).remove(pageNo);
      list.Remove(found->second.get());
      removed[pageNo] = std::move(found->second);
      held.erase(found);
    } else if (action < 4) {
      list.MarkStreamed(found->second.get());
      othersByUse.remove(pageNo);
      streamedByUse.remove(pageNo);
      streamedByUse.push_back(pageNo);
    } else {
      list.Touch(found->second.get());
      std::list<std::int32_t>& byUse = byUseOf(*found->second);
      byUse.remove(pageNo);
      byUse.push_back(pageNo);
    }
    if (step % 1999 == 1000) list.Reserve(list.Count() + std::int32_t(random() % 600));
    if (step % 997 == 0) {
      for (std::int32_t n : numbers) {
        const auto it = held.find(n);
        ASSERT_EQ(list.Find(n), it == held.end() ? nullptr : it->second.get()) << "page " << n << ", step " << step;
      }
      std::vector<std::int32_t> byUse(streamedByUse.begin(), streamedByUse.end());
      byUse.insert(byUse.end(), othersByUse.begin(), othersByUse.end());
      ASSERT_EQ(PagesByUse(list), byUse) << "step " << step;
    }
    ASSERT_EQ(list.Count(), std::int32_t(held.size()));
    ASSERT_EQ(list.StreamedCount(), std::int32_t(streamedByUse.size()));
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.LeastRecent(), nullptr);
  EXPECT_EQ(list.Find(numbers[0]), nullptr);
}

// Runs of consecutive numbers keep neighbouring slots: runs whose numbers lie a power
// of two apart, longer than a run of slots and ending part way into one, must not hide
// one another, whatever order they came and went in.
TEST(TQDBSharedPageList, FindsEveryPageOfRunsThatShareTheirPlaceInTheTable) {
  StorePageManager manager;
  std::vector<std::unique_ptr<TQDBPage>> pages;
  TQDBSharedPageList list;
  for (std::int32_t run = 0; run < 64; ++run)
    for (std::int32_t k = 0; k < 11; ++k) {
      pages.push_back(std::make_unique<TQDBPage>(&manager));
      pages.back()->SetPageNo((run << 16) + k);
      list.Insert(pages.back().get());
    }
  for (std::size_t i = 0; i < pages.size(); i += 3) list.Remove(pages[i].get());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::int32_t pageNo = pages[i]->PageNo();
    ASSERT_EQ(list.Find(pageNo), i % 3 == 0 ? nullptr : pages[i].get()) << "page " << pageNo;
    ASSERT_EQ(list.Find(pageNo + 11), nullptr) << "page " << pageNo + 11;
  }
  EXPECT_EQ(list.Count(), std::int32_t(pages.size() - (pages.size() + 2) / 3));
  list.Clear();
}

std::uint8_t ReadFirstByte(TQDBPageManager& Cache, std::int32_t SessionID, std::int32_t PageNo) {
  TQDBPageGuard pages(Cache);
  return pages.GetPage(SessionID, PageNo, ptTableRecord, true)->PageData()[0];
}

// A random run of reads, streamed reads, changes, added pages, commits and cancels of two sessions
// through a cache far smaller than the store and through one that holds it all (its
// streamed pages' share smaller than the store), against a model of the committed
// bytes and of each session's uncommitted bytes: every read sees what was last written
// for it, so no change is lost to an eviction or to a frame taken back from a streamed
// page or to a frame a writer took back from a page a commit added, and the shared pages
// never stay above the capacity once every page is released.
class PageCacheModelTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(PageCacheModelTest, EveryReadSeesTheLastWriteForItsSession) {
  constexpr std::int32_t kPages = 40;
  constexpr std::int32_t kSessions = 2;
  StorePageManager cache(GetParam());
  std::map<std::int32_t, std::uint8_t> committed;
  // The pages of the store and those the sessions added.
  std::vector<std::int32_t> numbers;
  for (std::int32_t pageNo = 0; pageNo < kPages; ++pageNo) {
    cache.StorePage(pageNo, ptTableRecord, std::uint8_t(pageNo));
    committed[pageNo] = std::uint8_t(pageNo);
    numbers.push_back(pageNo);
  }
  std::map<std::int32_t, std::uint8_t> uncommitted[kSessions];
  std::vector<std::int32_t> added[kSessions];
  const auto owner = [&](std::int32_t PageNo) {
    for (std::int32_t s = 0; s < kSessions; ++s)
      if (uncommitted[s].contains(PageNo)) return s;
    return -1;
  };
  std::mt19937 random(11);
  for (int step = 0; step < 20000; ++step) {
    const std::int32_t session = std::int32_t(random() % kSessions);
    const std::int32_t pageNo = numbers[random() % numbers.size()];
    const int action = int(random() % 20);
    if (action == 0) {
      cache.ApplyChanges(session);
      for (const auto& [no, byte] : uncommitted[session]) committed[no] = byte;
      uncommitted[session].clear();
      added[session].clear();
    } else if (action == 1) {
      cache.CancelChanges(session);
      uncommitted[session].clear();
      // The pages the session added go back to the store.
      for (const std::int32_t no : added[session]) std::erase(numbers, no);
      added[session].clear();
    } else if (action < 4 && numbers.size() < 200) {
      const auto value = std::uint8_t(random());
      TQDBPageGuard pages(cache);
      TQDBPage* page = pages.AddPage(session, ptTableRecord);
      page->PageData()[0] = value;
      uncommitted[session][page->PageNo()] = value;
      added[session].push_back(page->PageNo());
      numbers.push_back(page->PageNo());
    } else if (action == 4) {
      // A BLOB read going through three pages, which then wait to give their frames.
      std::vector<std::int32_t> through;
      for (std::int32_t k = 0; k < 3; ++k) through.push_back((pageNo + k) % kPages);
      for (const std::int32_t no : through) {
        const auto own = uncommitted[session].find(no);
        const std::uint8_t expected = own != uncommitted[session].end() ? own->second : committed[no];
        ASSERT_EQ(ReadFirstByte(cache, session, no), expected) << "page " << no << ", step " << step;
      }
      cache.StreamedThrough(through);
    } else if (action < 8 && (owner(pageNo) == -1 || owner(pageNo) == session)) {
      // One writer per page at a time, as the table locks above the cache see to.
      const auto value = std::uint8_t(random());
      TQDBPageGuard pages(cache);
      TQDBPage* page = pages.GetPage(session, pageNo, ptTableRecord, true);
      page->PageData()[0] = value;
      page->SetIsDirty(true);
      uncommitted[session][pageNo] = value;
    } else if (committed.contains(pageNo) || owner(pageNo) == session) {
      // Another session's added page is not in the store until that session commits.
      const auto own = uncommitted[session].find(pageNo);
      const std::uint8_t expected = own != uncommitted[session].end() ? own->second : committed[pageNo];
      ASSERT_EQ(ReadFirstByte(cache, session, pageNo), expected)
          << "page " << pageNo << ", session " << session << ", step " << step;
    }
    ASSERT_LE(cache.SharedPages().Count(), cache.CacheCapacity());
  }
  for (std::int32_t s = 0; s < kSessions; ++s) {
    cache.ApplyChanges(s);
    for (const auto& [no, byte] : uncommitted[s]) committed[no] = byte;
  }
  for (const auto& [no, byte] : committed) EXPECT_EQ(cache.StoredByte(no), byte) << "page " << no;
}

INSTANTIATE_TEST_SUITE_P(SmallAndLargeCapacity, PageCacheModelTest, ::testing::Values(3, 1000));

}  // namespace
}  // namespace qdb
