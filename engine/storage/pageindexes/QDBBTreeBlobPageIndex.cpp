/*
 * Keeps the bytes in use on BLOB pages by passing its calls to the inherited tree. HasFreeSpace is
 * the one rule it supplies, and the base class calls it back while looking for a page and before
 * raising an existing entry.
 */
#include "engine/storage/pageindexes/QDBBTreeBlobPageIndex.h"

#include "engine/storage/cache/QDBPageManager.h"

namespace qdb {

bool TQDBBTreeBlobPageIndex::HasFreeSpace(std::int32_t Value, std::int32_t Amount) {
  // The comparison is strict: with a page data size of 4000, 3900 + 97 fits, while 3900 + 98 =
  // 3998 does not.
  return Value + Amount < LPageManager.PageDataSize() - 2;
}

bool TQDBBTreeBlobPageIndex::FindPageForNewBlob(std::int32_t SessionID, std::int32_t BlobSize, std::int32_t& PageNo) {
  TQDBKeyPath position;
  return FindPageWithFreeSpace(SessionID, BlobSize, PageNo, position);
}

void TQDBBTreeBlobPageIndex::AddBlob(std::int32_t SessionID, std::int32_t BlobSize, std::int32_t PageNo) {
  AddToPageValue(SessionID, BlobSize, PageNo);
}

void TQDBBTreeBlobPageIndex::DeleteBlob(std::int32_t SessionID, std::int32_t BlobSize, std::int32_t PageNo) {
  // The -1 selects subtraction of BlobSize; a value of 0 or more would replace the stored total
  // instead.
  SubtractFromPageValue(SessionID, BlobSize, -1, PageNo);
}

std::int32_t TQDBBTreeBlobPageIndex::GetBlobPageAllocatedSpace(std::int32_t SessionID, std::int32_t PageNo) {
  TQDBKeyPath position;
  if (!FindPageEntry(SessionID, PageNo, position)) return -1;
  return GetPageValue(SessionID, position);
}

}  // namespace qdb
