#pragma once
// TQDBBTreeNodeController: the entry operations on a node page, whose entries hold the
// lower bounds of their children's keys and the children's page numbers. The
// operations descend into the children and take care of the separators when children
// split, merge or leave.

#include "engine/storage/btree/QDBBTreePageController.h"

namespace qdb {

class TQDBBTreeNodeController : public TQDBBTreePageController {
public:
  using TQDBBTreePageController::TQDBBTreePageController;

  int CompareReferenceAtPosition(bool MayUseFullKeys, std::int32_t SessionID, std::int32_t Position,
                                 const std::uint8_t* Reference, const std::uint8_t* Key) override;
  void InsertLeafEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                       TQDBKeyPath& KeyPath) override;
  bool DeleteLeafEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                       TQDBKeyPath& KeyPath) override;
  void FreeAllPages(std::int32_t SessionID, bool KeepRootPage) override;
  void CheckIntegrity(std::int32_t SessionID, TQDBKeyPath& KeyPath) override;
  bool FindEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                 TQDBKeyPath& Position) override;
  bool GetFirstPosition(std::int32_t SessionID, TQDBKeyPath& Position) override;
  bool GetLastPosition(std::int32_t SessionID, TQDBKeyPath& Position) override;
  bool FindByCondition(std::int32_t SessionID, bool First, const std::uint8_t* Key, TQDBSearchCondition Operator,
                       TQDBKeyPath& Position) override;
  void GetFirstKey(std::int32_t SessionID, std::uint8_t* Key) override;
  void GetLastKey(std::int32_t SessionID, std::uint8_t* Key) override;
  void GetFirstEntry(std::int32_t SessionID, std::uint8_t* Key, std::uint8_t* Reference) override;
  void GetLastEntry(std::int32_t SessionID, std::uint8_t* Key, std::uint8_t* Reference) override;

  // Links a new child right after the child that split (the path's current entry).
  void InsertNodeEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                       TQDBKeyPath& KeyPath);
  // Unlinks the child at the path's current entry, whose entries moved to its left
  // (MergeWithLeft) or right neighbour, or which left the tree empty. FirstMovedKey is
  // the first key of the entries that moved right.
  void DeleteNodeEntry(std::int32_t SessionID, TQDBKeyPath& KeyPath, bool MergeWithLeft,
                       const std::uint8_t* FirstMovedKey);

private:
  // The children that may hold entries meeting Condition with Key.
  void GetChildRange(std::int32_t SessionID, const std::uint8_t* Key, TQDBSearchCondition Condition,
                     std::int32_t& Lo, std::int32_t& Hi);
  // The child to descend into for an insertion or deletion of Key and Reference.
  std::int32_t ChildForEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference);
  // The separator of the moved entries' old place in the levels above.
  void RepairSeparatorAfterLeftMerge(std::int32_t SessionID, TQDBKeyPath& KeyPath);
  void RepairSeparatorAfterRightMerge(std::int32_t SessionID, TQDBKeyPath& KeyPath, const std::uint8_t* FirstMovedKey);
  void CollapseRoot(std::int32_t SessionID);
};

}  // namespace qdb
