#pragma once
// TQDBBTreeBlobPageIndex: the BLOB pages of a table with the bytes allocated on each,
// to find a page with room for a new BLOB.

#include "engine/storage/pageindexes/QDBBTreePageIndex.h"

namespace qdb {

class TQDBBTreeBlobPageIndex : public TQDBBTreePageIndex {
public:
  using TQDBBTreePageIndex::TQDBBTreePageIndex;

  // Room while the allocated bytes and Amount stay below the page data size - 2.
  bool HasFreeSpace(std::int32_t Value, std::int32_t Amount) override;

  bool FindPageForNewBlob(std::int32_t SessionID, std::int32_t BlobSize, std::int32_t& PageNo);
  void AddBlob(std::int32_t SessionID, std::int32_t BlobSize, std::int32_t PageNo);
  void DeleteBlob(std::int32_t SessionID, std::int32_t BlobSize, std::int32_t PageNo);
  // The bytes allocated on the page, -1 when the page is not in the index.
  std::int32_t GetBlobPageAllocatedSpace(std::int32_t SessionID, std::int32_t PageNo);
};

}  // namespace qdb
