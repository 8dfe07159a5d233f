/*
 * Turns a sorted list of entries into tree pages, level by level. Load feeds the result of each
 * WriteLevel into the next until the entries fit on one page, and FillRoot puts those into the
 * root. FNewPages gathers the page numbers along the way, so that GiveBackNewPages can remove them
 * after a failure.
 */
#include "engine/storage/btree/QDBBTreeBulkLoader.h"

#include <cstring>
#include <optional>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/btree/QDBBTreeKeyRef.h"
#include "engine/storage/btree/QDBBTreePage.h"

namespace qdb {

namespace {

// Copies Count entries from From on into Page, which takes them as its only entries.
void PutEntries(TQDBBTreePage& Page, TQDBBTreeBulkLoader::TEntries Entries, std::size_t From, std::int32_t Count) {
  const std::int32_t size = Page.EntrySize();
  for (std::int32_t i = 0; i < Count; ++i) std::memcpy(Page.GetPKey(i), Entries[From + i], std::size_t(size));
  Page.SetEntryCount(Count);
  Page.MarkDirty();
}

}  // namespace

std::int32_t TQDBBTreeBulkLoader::EntriesPerPage(bool Leaf) const {
  // The root stands in as the measure for every page. The division drops the remainder: 100 free
  // bytes and entries of 12 give 8.
  const std::int32_t entrySize =
      FRoot.KeyPrefixSize() + (Leaf ? FRoot.KeyRef().ReferenceSize() : TQDBBTreePage::kNodeReferenceSize);
  return (FRoot.PageDataSize() - FRoot.EntriesOffset()) / entrySize;
}

void TQDBBTreeBulkLoader::Load(TEntries LeafEntries) {
  try {
    bool leaf = true;
    TLevel level;
    TEntries entries = LeafEntries;
    // An empty list, or one that fits on a single page, skips the loop and goes straight into the
    // root as a leaf.
    while (std::int64_t(entries.size()) > EntriesPerPage(leaf)) {
      // entries points into the level below, so that level is replaced only after WriteLevel has
      // finished reading it.
      level = WriteLevel(entries, leaf);
      entries = level.Entries;
      leaf = false;
    }
    FillRoot(entries, leaf);
  } catch (...) {
    GiveBackNewPages();
    throw;
  }
}

TQDBBTreeBulkLoader::TLevel TQDBBTreeBulkLoader::WriteLevel(TEntries Entries, bool Leaf) {
  const std::int64_t count = std::int64_t(Entries.size());
  const std::int64_t perPage = EntriesPerPage(Leaf);
  // Rounds up: 10 entries at 4 a page need 3 pages, which then take 4, 3 and 3.
  const std::int64_t pageCount = (count + perPage - 1) / perPage;
  const std::int32_t keySize = FRoot.KeyPrefixSize();
  const std::int32_t nodeEntrySize = keySize + TQDBBTreePage::kNodeReferenceSize;
  TLevel above;
  above.Bytes.resize(std::size_t(pageCount * nodeEntrySize));
  // The page being written and the one before it, whose right link it sets.
  std::optional<TQDBBTreePage> pages[2];
  std::size_t from = 0;
  for (std::int64_t p = 0; p < pageCount; ++p) {
    // Evenly full pages: the first ones take one entry more than the others.
    const std::int32_t take = std::int32_t(count / pageCount + (p < count % pageCount ? 1 : 0));
    std::optional<TQDBBTreePage>& page = pages[p % 2];
    std::optional<TQDBBTreePage>& previous = pages[(p + 1) % 2];
    // Lets go of the page two steps back, whose links on both sides are set by now.
    page.reset();
    page.emplace(FRoot.TreePageManager(), FRoot.KeyRef(), FSessionID);
    // Noted straight after the page is made, so that a failure in any later step still gives it
    // back.
    FNewPages.push_back(page->PageNo());
    // The leaf flag and key size are set before PutEntries, which asks the page for its entry size
    // and slots.
    page->SetIsLeaf(Leaf);
    page->PageData()[10] = 1;  // HasKeys
    page->SetKeyPrefixSize(keySize);
    PutEntries(*page, Entries, from, take);
    if (previous) {
      page->SetLeftPageNo(previous->PageNo());
      previous->SetRightPageNo(page->PageNo());
    }
    std::uint8_t* node = above.Bytes.data() + p * nodeEntrySize;
    // Only the key of the page's first entry is copied; its reference is replaced by the new
    // page's number.
    std::memcpy(node, Entries[from], std::size_t(keySize));
    PutLittleEndian(node + keySize, page->PageNo());
    from += std::size_t(take);
  }
  above.Entries.reserve(std::size_t(pageCount));
  for (std::int64_t p = 0; p < pageCount; ++p) above.Entries.push_back(above.Bytes.data() + p * nodeEntrySize);
  // The pointers in Entries stay valid for the caller, because moving a vector keeps its buffer.
  return above;
}

// Entries must fit on one page, which Load's loop ensures. After at least one written level, Leaf
// is false and the root becomes a node here.
void TQDBBTreeBulkLoader::FillRoot(TEntries Entries, bool Leaf) {
  FRoot.SetIsLeaf(Leaf);
  PutEntries(FRoot, Entries, 0, std::int32_t(Entries.size()));
}

void TQDBBTreeBulkLoader::GiveBackNewPages() {
  // Each removal has its own try, so one page that cannot be removed does not keep the others from
  // being given back.
  for (const std::int32_t pageNo : FNewPages) {
    try {
      FRoot.RemoveIndexPage(FSessionID, pageNo);
    } catch (...) {
      // The build's own error is the one to report.
    }
  }
  FNewPages.clear();
}

}  // namespace qdb
