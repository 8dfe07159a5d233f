#pragma once
// TQDBBTreeLeafController: the entry operations on a leaf page, whose entries hold the
// keys and their references.

#include "engine/storage/btree/QDBBTreePageController.h"

namespace qdb {

class TQDBBTreeLeafController : public TQDBBTreePageController {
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

private:
  // The entry with exactly that key and reference (by reference alone without a key).
  bool FindExactEntry(std::int32_t SessionID, const std::uint8_t* Key, std::int32_t& Position,
                      const std::uint8_t* Reference);
  // Copies entry Position's key and reference; 20026 on a leaf without entries.
  void CopyEntry(std::int32_t Position, std::uint8_t* Key, std::uint8_t* Reference);
};

}  // namespace qdb
