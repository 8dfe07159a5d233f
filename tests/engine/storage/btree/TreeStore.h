#pragma once
// Helpers of the B-tree tests: a page cache over pages kept in memory with the page
// frame of database files (40-byte header), a tree made on it, and a walk that lists
// the pages reachable from a root.

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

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

protected:
  void InternalAddPage(TQDBPage& aPage) override {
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

inline std::vector<std::uint8_t> RecordReference(std::int32_t PageNo, std::uint16_t ItemNo) {
  std::vector<std::uint8_t> reference(6);
  PutLittleEndian(reference.data(), PageNo);
  PutLittleEndian(reference.data() + 4, ItemNo);
  return reference;
}

}  // namespace qdb::test
