#pragma once
// TQDBBTreePageIndex: a B-tree keyed by page number whose leaf entries carry a 16-bit
// value per page: the records on a record page, the bytes allocated on a BLOB page. A
// page enters with its first value and leaves when its value falls to 0. The owning
// manager keeps the root page number with the table.

#include <cstdint>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/btree/QDBBTreePositions.h"
#include "engine/storage/btree/QDBKeyPath.h"
#include "engine/storage/btree/QDBPageKeyRef.h"

namespace qdb {

class TQDBPageManager;

class TQDBBTreePageIndex {
public:
  explicit TQDBBTreePageIndex(TQDBPageManager& PageManager);
  TQDBBTreePageIndex(const TQDBBTreePageIndex&) = delete;
  TQDBBTreePageIndex& operator=(const TQDBBTreePageIndex&) = delete;
  virtual ~TQDBBTreePageIndex() = default;

  std::int32_t RootPageNo() const { return FRootPageNo; }
  TQDBPageKeyRef& KeyRef() { return FKeyRef; }

  // Whether a page holding Value can take Amount more.
  virtual bool HasFreeSpace(std::int32_t Value, std::int32_t Amount) = 0;

  // A new empty tree.
  void CreateIndex(std::int32_t SessionID);
  // Frees every page of the tree; RootPageNo becomes -1.
  void DropIndex(std::int32_t SessionID);
  // Frees every page but the root, which becomes an empty tree.
  void EmptyIndex(std::int32_t SessionID);
  void OpenIndex(std::int32_t RootPageNo) { FRootPageNo = RootPageNo; }

protected:
  bool GetFirstIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position);
  bool GetLastIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position);
  bool NextIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position);
  bool PriorIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position);

  bool FindPageEntry(std::int32_t SessionID, std::int32_t PageNo, TQDBKeyPath& Position);
  // The entry of the first page above PageNo (Next) or the last below it.
  bool FindPageBeside(std::int32_t SessionID, std::int32_t PageNo, bool Next, TQDBKeyPath& Position);
  std::int32_t GetPageValue(std::int32_t SessionID, const TQDBKeyPath& Position);
  void SetPageValue(std::int32_t SessionID, const TQDBKeyPath& Position, std::int32_t Value);
  std::int32_t GetPageNoAtPosition(std::int32_t SessionID, const TQDBKeyPath& Position);

  // A page offered by the last or the first leaf whose value has room for Amount, and
  // the position of its entry.
  bool FindPageWithFreeSpace(std::int32_t SessionID, std::int32_t Amount, std::int32_t& PageNo,
                             TQDBKeyPath& Position);
  // Adds Amount to the page's value, entering the page when it is not indexed (20106
  // when the value has no room).
  void AddToPageValue(std::int32_t SessionID, std::int32_t Amount, std::int32_t PageNo);
  // Adds Amount to the value of the entry at Position, a position the tree still has
  // (20106 when the value has no room): the page found with free space takes its new
  // item without being searched for again.
  void AddToValueAt(std::int32_t SessionID, std::int32_t Amount, const TQDBKeyPath& Position);
  // Lowers the page's value by Amount (NewValue < 0) or sets it to NewValue; 0 takes
  // the page out. More than the stored value is refused as index damage (20040).
  void SubtractFromPageValue(std::int32_t SessionID, std::int32_t Amount, std::int32_t NewValue,
                             std::int32_t PageNo);

  TQDBPageManager& LPageManager;

private:
  // The first (or last) entry whose page number stands in Operator to PageNo.
  bool FindByPageNo(std::int32_t SessionID, std::int32_t PageNo, bool First, TQDBSearchCondition Operator,
                    TQDBKeyPath& Position);
  // Scans the leaf of Position from its first or last entry for a page with room for
  // Amount; Position moves to its entry.
  bool FindInLeaf(std::int32_t SessionID, bool FromLast, std::int32_t Amount, std::int32_t& PageNo,
                  TQDBKeyPath& Position);

  std::int32_t FRootPageNo = -1;
  TQDBPageKeyRef FKeyRef;
  TQDBBTreePositions FPositions;
};

}  // namespace qdb
