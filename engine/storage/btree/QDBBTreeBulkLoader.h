#pragma once
// TQDBBTreeBulkLoader: fills an empty tree at once from its leaf entries in tree order
// (key, then reference), bottom up: each level is written page after page, the pages
// evenly full and linked left to right, and the level above takes each page's first
// key and number; the root, whose page number the tree keeps, takes the top level
// last. No page of the tree refers to a new page before that, so a failure gives every
// new page back and leaves the root the empty leaf it was.

#include <cstdint>
#include <span>
#include <vector>

namespace qdb {

class TQDBBTreePage;

class TQDBBTreeBulkLoader {
public:
  // Root: the tree's root page, an empty leaf.
  TQDBBTreeBulkLoader(TQDBBTreePage& Root, std::int32_t SessionID) : FRoot(Root), FSessionID(SessionID) {}
  TQDBBTreeBulkLoader(const TQDBBTreeBulkLoader&) = delete;
  TQDBBTreeBulkLoader& operator=(const TQDBBTreeBulkLoader&) = delete;

  // Entries in tree order, each where its bytes lie.
  using TEntries = std::span<const std::uint8_t* const>;

  // Each entry: the short key followed by the leaf reference, as a leaf page holds it.
  void Load(TEntries LeafEntries);

private:
  // The node entries of one level: each a short key and a child page number.
  struct TLevel {
    std::vector<std::uint8_t> Bytes;
    std::vector<const std::uint8_t*> Entries;
  };

  std::int32_t EntriesPerPage(bool Leaf) const;
  // Writes Entries into new pages of one level; the node entries of the level above.
  TLevel WriteLevel(TEntries Entries, bool Leaf);
  void FillRoot(TEntries Entries, bool Leaf);
  void GiveBackNewPages();

  TQDBBTreePage& FRoot;
  std::int32_t FSessionID;
  std::vector<std::int32_t> FNewPages;
};

}  // namespace qdb
