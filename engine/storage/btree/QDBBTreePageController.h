#pragma once
// TQDBBTreePageController: the entry-level work on one B-tree page: search inside the
// page, entry insertion and removal, splits, merges and the removal of emptied pages.
// The leaf and node controllers add what differs between the two kinds of page; the
// page dispatches to one of them by its IsLeaf flag.

#include <cstdint>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/btree/QDBKeyPath.h"

namespace qdb {

class TQDBBTreeKeyRef;
class TQDBBTreePage;

enum class TQDBFindMode : std::uint8_t { First, Last, Any };

class TQDBBTreePageController {
public:
  explicit TQDBBTreePageController(TQDBBTreePage& Page) : FPage(Page) {}
  TQDBBTreePageController(const TQDBBTreePageController&) = delete;
  TQDBBTreePageController& operator=(const TQDBBTreePageController&) = delete;
  virtual ~TQDBBTreePageController() = default;

  TQDBBTreeKeyRef& KeyRef() const;

  // Compares Reference (and Key) with the entry at Position when their keys tie: the
  // leaf by the entry's reference, the node by the first entry under the child.
  virtual int CompareReferenceAtPosition(bool MayUseFullKeys, std::int32_t SessionID, std::int32_t Position,
                                         const std::uint8_t* Reference, const std::uint8_t* Key) = 0;
  virtual void InsertLeafEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                               TQDBKeyPath& KeyPath) = 0;
  virtual bool DeleteLeafEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                               TQDBKeyPath& KeyPath) = 0;
  virtual void FreeAllPages(std::int32_t SessionID, bool KeepRootPage) = 0;
  virtual void CheckIntegrity(std::int32_t SessionID, TQDBKeyPath& KeyPath) = 0;
  virtual bool FindEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                         TQDBKeyPath& Position) = 0;
  virtual bool GetFirstPosition(std::int32_t SessionID, TQDBKeyPath& Position) = 0;
  virtual bool GetLastPosition(std::int32_t SessionID, TQDBKeyPath& Position) = 0;
  virtual bool FindByCondition(std::int32_t SessionID, bool First, const std::uint8_t* Key,
                               TQDBSearchCondition Operator, TQDBKeyPath& Position) = 0;
  virtual void GetFirstKey(std::int32_t SessionID, std::uint8_t* Key) = 0;
  virtual void GetLastKey(std::int32_t SessionID, std::uint8_t* Key) = 0;
  virtual void GetFirstEntry(std::int32_t SessionID, std::uint8_t* Key, std::uint8_t* Reference) = 0;
  virtual void GetLastEntry(std::int32_t SessionID, std::uint8_t* Key, std::uint8_t* Reference) = 0;

  // After an insertion overflowed the page: the root moves its content down into two
  // new pages, any other page gives its upper half to a new right neighbour.
  void Split(std::int32_t SessionID, TQDBKeyPath& KeyPath);

protected:
  // The position of Key (and Reference) among the entries from Start on: Kind kppOnKey
  // when found, kppBeforeKey with the insertion point when not, kppEOF on an empty page.
  std::int32_t FindKeyPosition(bool MayUseFullKeys, std::int32_t SessionID, const std::uint8_t* Key,
                               const std::uint8_t* Reference, std::int32_t Start, TQDBKeyPathPosition& Kind,
                               TQDBFindMode Mode);
  int CompareKeyAtPosition(bool MayUseFullKeys, std::int32_t SessionID, const std::uint8_t* Key,
                           std::int32_t Position);
  int CompareEntryReference(const std::uint8_t* Reference, std::int32_t Position);

  void InsertEntry(const std::uint8_t* Key, const std::uint8_t* Reference, std::int32_t Position);
  // Splits the page that the entry inserted at Position overflowed. A split that
  // raises (no page could be added, here or at a level above) has changed no page,
  // and takes the entry out again, so that the tree is as it was when the error
  // passes on.
  void SplitAfterInsert(std::int32_t SessionID, TQDBKeyPath& KeyPath, std::int32_t Position);
  void DeleteEntry(std::int32_t Position);
  bool IsOverflowed() const;
  bool IsUnderfilled() const;

  // After an entry left the page: a non-root page left without entries leaves the tree,
  // an underfilled one merges into a neighbour that can take its entries.
  void RebalanceAfterDelete(std::int32_t SessionID, TQDBKeyPath& KeyPath);

  TQDBBTreePage& FPage;

private:
  bool HasRoomForEntry() const;
  bool CanMergeWith(const TQDBBTreePage& Other) const;
  void EnlargeForEntry();
  void SplitRoot(std::int32_t SessionID);
  void SplitPage(std::int32_t SessionID, TQDBKeyPath& KeyPath);
  // Links Upper, the new right half of this page, into the parent on the path.
  void InsertIntoParent(std::int32_t SessionID, TQDBKeyPath& KeyPath, const TQDBBTreePage& Upper);
  bool MergeWithNeighbour(std::int32_t SessionID, TQDBKeyPath& KeyPath);
  void MergeIntoLeftPage(std::int32_t SessionID, TQDBBTreePage& Left, TQDBKeyPath& KeyPath);
  void MergeIntoRightPage(std::int32_t SessionID, TQDBBTreePage& Right, TQDBKeyPath& KeyPath);
  void RemoveEmptyPage(std::int32_t SessionID, TQDBKeyPath& KeyPath);
  // Points the left (LeftLink) or right link of page NeighbourNo, when there is one, at
  // LinkedPageNo.
  void SetNeighbourLink(std::int32_t SessionID, std::int32_t NeighbourNo, bool LeftLink, std::int32_t LinkedPageNo);
};

}  // namespace qdb
