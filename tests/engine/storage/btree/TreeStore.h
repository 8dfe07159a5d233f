#pragma once
// Helpers of the B-tree tests: a page cache over pages kept in memory with the page
// frame of database files (40-byte header), a tree made on it, and a walk that lists
// the pages reachable from a root.

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/file/QDBDiskPageHeader.h"

namespace qdb::test {

class TreeStore : public TQDBPageManager {
public:
  explicit TreeStore(std::int32_t PageSize) {
    SetPageSizes(PageSize, kDiskPageHeaderSize);
    SetCacheCapacity(1000);
  }
  ~TreeStore() override {
    try {
      Close();
    } catch (...) {
    }
  }

  std::set<std::int32_t> StoredPages() const {
    std::set<std::int32_t> pages;
    for (const auto& entry : Store) pages.insert(entry.first);
    return pages;
  }

  std::map<std::int32_t, std::vector<std::uint8_t>> Store;
  // When not negative, the pages that can still be added; the next add beyond raises.
  std::int32_t AddsLeft = -1;

protected:
  void InternalAddPage(TQDBPage& aPage) override {
    if (AddsLeft == 0) throw EQDBException(99006, "No page can be added");
    if (AddsLeft > 0) --AddsLeft;
    aPage.SetPageNo(FNextPageNo++);
    aPage.AllocPageBuffer();
  }
  void InternalRemovePage(std::int32_t PageNo) override { Store.erase(PageNo); }
  bool InternalReadPage(TQDBPage& aPage) override {
    if (aPage.PageBuffer() == nullptr) aPage.AllocPageBuffer();
    const auto it = Store.find(aPage.PageNo());
    if (it == Store.end()) return false;
    std::memcpy(aPage.PageBuffer(), it->second.data(), it->second.size());
    return true;
  }
  void InternalWritePage(TQDBPage& aPage) override {
    Store[aPage.PageNo()].assign(aPage.PageBuffer(), aPage.PageBuffer() + PageSize());
  }

private:
  std::int32_t FNextPageNo = 3;
};

// A new empty tree: its root page number.
inline std::int32_t CreateTree(TQDBPageManager& Pages, TQDBBTreeKeyRef& KeyRef, std::int32_t SessionID) {
  TQDBBTreePage root(Pages, KeyRef, SessionID);
  root.InitAsRoot();
  root.MarkDirty();
  return root.PageNo();
}

// Every page reachable from the root, through node entries; counts the empty non-root
// pages met on the way.
inline std::set<std::int32_t> ReachablePages(TQDBPageManager& Pages, TQDBBTreeKeyRef& KeyRef,
                                             std::int32_t SessionID, std::int32_t PageNo, int& EmptyPages) {
  std::set<std::int32_t> pages{PageNo};
  TQDBBTreePage page(Pages, KeyRef, SessionID, PageNo);
  if (!page.IsRoot() && page.EntryCount() == 0) ++EmptyPages;
  if (page.IsLeaf()) return pages;
  for (std::int32_t i = 0; i < page.EntryCount(); ++i)
    for (std::int32_t child : ReachablePages(Pages, KeyRef, SessionID, page.ChildPageNo(i), EmptyPages))
      pages.insert(child);
  return pages;
}

// A tree written page by page, for fixtures that inserts would not shape: a leaf lists
// its entries (key, reference), a node its children.
struct FixturePage {
  std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> Entries;
  std::vector<FixturePage> Children;
};

// The first key stored under a fixture page.
inline std::vector<std::uint8_t> FirstKeyOf(const FixturePage& Fixture) {
  return Fixture.Children.empty() ? Fixture.Entries.front().first : FirstKeyOf(Fixture.Children.front());
}

namespace detail {

inline std::int32_t WriteFixturePage(TQDBPageManager& Pages, TQDBBTreeKeyRef& KeyRef, std::int32_t SessionID,
                                     const FixturePage& Fixture, std::size_t Level,
                                     std::vector<std::vector<std::int32_t>>& Levels) {
  auto entries = Fixture.Entries;
  for (const FixturePage& child : Fixture.Children) {
    std::vector<std::uint8_t> reference(4);
    PutLittleEndian(reference.data(), WriteFixturePage(Pages, KeyRef, SessionID, child, Level + 1, Levels));
    std::vector<std::uint8_t> separator = FirstKeyOf(child);
    if (entries.empty()) separator.assign(separator.size(), 0);
    entries.emplace_back(separator, reference);
  }
  TQDBBTreePage page(Pages, KeyRef, SessionID);
  page.InitAsRoot();
  page.SetIsRoot(Level == 0);
  page.SetIsLeaf(Fixture.Children.empty());
  page.SetEntryCount(std::int32_t(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    page.UpdateKey(std::int32_t(i), entries[i].first.data());
    page.UpdateReference(std::int32_t(i), entries[i].second.data());
  }
  page.MarkDirty();
  if (Levels.size() <= Level) Levels.resize(Level + 1);
  Levels[Level].push_back(page.PageNo());
  return page.PageNo();
}

}  // namespace detail

// Writes the fixture with its level links; the root's page number.
inline std::int32_t BuildTree(TQDBPageManager& Pages, TQDBBTreeKeyRef& KeyRef, std::int32_t SessionID,
                              const FixturePage& Root) {
  std::vector<std::vector<std::int32_t>> levels;
  const std::int32_t root = detail::WriteFixturePage(Pages, KeyRef, SessionID, Root, 0, levels);
  for (const auto& level : levels) {
    for (std::size_t i = 0; i < level.size(); ++i) {
      TQDBBTreePage page(Pages, KeyRef, SessionID, level[i]);
      page.SetLeftPageNo(i == 0 ? -1 : level[i - 1]);
      page.SetRightPageNo(i + 1 == level.size() ? -1 : level[i + 1]);
      page.MarkDirty();
    }
  }
  return root;
}

inline std::vector<std::uint8_t> RecordReference(std::int32_t PageNo, std::uint16_t ItemNo) {
  std::vector<std::uint8_t> reference(6);
  PutLittleEndian(reference.data(), PageNo);
  PutLittleEndian(reference.data() + 4, ItemNo);
  return reference;
}

}  // namespace qdb::test
