#pragma once
// TQDBSteppingPosition: the position a cursor keeps between steps along a B-tree record
// index, with the record IDs of all entries of one leaf page, read from the page in one
// go. A step within that leaf takes its record ID from here instead of fetching and
// checking the page again, and the record after it is known early enough to be fetched
// ahead. The IDs hold for the index and table state at which they were read, exactly
// as the cached path does (any change to the table advances its state).

#include <cstdint>
#include <vector>

#include "engine/storage/btree/QDBKeyPath.h"
#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBSteppingPosition final : public TQDBKeyPath {
public:
  // The record ID of entry EntryNo of leaf PageNo, when the leaf's IDs were read for
  // that index at that table state; nil otherwise.
  const TQDBPageItemID* LeafRecordID(std::int32_t PageNo, std::int32_t EntryNo, std::int32_t IndexID,
                                     std::int32_t TableState) const {
    if (PageNo != FLeafPageNo || IndexID != FIndexID || TableState != FTableState) return nullptr;
    if (EntryNo < 0 || EntryNo >= static_cast<std::int32_t>(FLeafRecordIDs.size())) return nullptr;
    return &FLeafRecordIDs[static_cast<std::size_t>(EntryNo)];
  }

  // The IDs of a leaf's entries in entry order: Fill receives the emptied list to append
  // them to; they are kept only once it has returned.
  template <class FillIDs>
  void ReadLeaf(std::int32_t PageNo, std::int32_t IndexID, std::int32_t TableState, FillIDs Fill) {
    FLeafPageNo = -1;
    FLeafRecordIDs.clear();
    Fill(FLeafRecordIDs);
    FLeafPageNo = PageNo;
    FIndexID = IndexID;
    FTableState = TableState;
  }

private:
  std::int32_t FLeafPageNo = -1;
  std::int32_t FIndexID = -1;
  std::int32_t FTableState = -1;
  std::vector<TQDBPageItemID> FLeafRecordIDs;
};

}  // namespace qdb
