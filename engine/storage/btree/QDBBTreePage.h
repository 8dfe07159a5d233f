#pragma once
// TQDBBTreePage: one page of a B-tree (page type 12) while an operation uses it. The
// B-tree part of the page's data:
//
//   offset 0  IsRoot (1)        1 on the root page
//          1  IsLeaf (1)        1 on leaf pages
//          2  LeftPageNo (4)    left neighbour on the same level, -1 when none
//          6  RightPageNo (4)   right neighbour on the same level, -1 when none
//         10  HasKeys (1)       1 in every page of a tree
//         11  HasSuffixes (1)   always 0
//         12  KeyPrefixSize (2) key bytes per entry: the tree's short key size
//         14  EntryCount (2)
//         16  PagePrefixSize (2) always 0
//         18  entries, packed in key order: the key, then the reference (a leaf's
//             reference is the key reference's ReferenceSize bytes, a node's the
//             4-byte number of its child page)
//
// Node entry i points to child i; the key of entry 0 is never compared, the key of
// entry i >= 1 is a lower bound of the keys under child i. Every level is linked
// through LeftPageNo and RightPageNo in key order. The root keeps its page number for
// the life of the tree.
//
// The object gets its page from the page cache when it is made and puts it back when
// it goes, so every page an operation visits goes back on every path.

#include <cstdint>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/btree/QDBBTreeLeafController.h"
#include "engine/storage/btree/QDBBTreeNodeController.h"
#include "engine/storage/btree/QDBKeyPath.h"
#include "engine/storage/cache/QDBPageController.h"

namespace qdb {

class TQDBBTreeKeyRef;
class TQDBPageManager;

class TQDBBTreePage : public TQDBPageController {
public:
  static constexpr std::int32_t kHeaderSize = 18;
  static constexpr std::int32_t kNodeReferenceSize = 4;
  static constexpr std::int32_t kSuffixPtrSize = 6;

  // GetIndexPage: the page of that number, checked to be a page of this tree (20026).
  TQDBBTreePage(TQDBPageManager& PageManager, TQDBBTreeKeyRef& KeyRef, std::int32_t SessionID, std::int32_t PageNo);
  // AddIndexPage: a new page of the session, its header set by Init.
  TQDBBTreePage(TQDBPageManager& PageManager, TQDBBTreeKeyRef& KeyRef, std::int32_t SessionID);
  TQDBBTreePage(const TQDBBTreePage&) = delete;
  TQDBBTreePage& operator=(const TQDBBTreePage&) = delete;
  // PutIndexPage.
  ~TQDBBTreePage();

  TQDBBTreeKeyRef& KeyRef() const { return LKeyRef; }
  TQDBPageManager& TreePageManager() const { return LPageManager; }
  // Marks the page to be released at the session's commit.
  void RemoveIndexPage(std::int32_t SessionID, std::int32_t PageNo) const;

  // The page's data part; the header size is taken once, the buffer each time (an
  // insertion may enlarge it).
  std::uint8_t* PageData() const { return Page()->PageBuffer() + FHeaderSize; }
  std::int32_t PageDataSize() const { return FDataSize; }

  bool IsRoot() const { return PageData()[0] != 0; }
  void SetIsRoot(bool Value) { PageData()[0] = Value ? 1 : 0; }
  bool IsLeaf() const { return PageData()[1] != 0; }
  void SetIsLeaf(bool Value) { PageData()[1] = Value ? 1 : 0; }
  std::int32_t LeftPageNo() const { return GetLittleEndian<std::int32_t>(PageData() + 2); }
  void SetLeftPageNo(std::int32_t Value) { PutLittleEndian(PageData() + 2, Value); }
  std::int32_t RightPageNo() const { return GetLittleEndian<std::int32_t>(PageData() + 6); }
  void SetRightPageNo(std::int32_t Value) { PutLittleEndian(PageData() + 6, Value); }
  bool HasKeys() const { return PageData()[10] != 0; }
  bool HasSuffixes() const { return PageData()[11] != 0; }
  std::int32_t KeyPrefixSize() const { return GetLittleEndian<std::uint16_t>(PageData() + 12); }
  void SetKeyPrefixSize(std::int32_t Value) { PutLittleEndian(PageData() + 12, std::uint16_t(Value)); }
  std::int32_t EntryCount() const { return GetLittleEndian<std::uint16_t>(PageData() + 14); }
  void SetEntryCount(std::int32_t Value) { PutLittleEndian(PageData() + 14, std::uint16_t(Value)); }
  std::int32_t PagePrefixSize() const { return GetLittleEndian<std::uint16_t>(PageData() + 16); }
  std::int32_t ReferenceSize() const { return IsLeaf() ? FLeafReferenceSize : kNodeReferenceSize; }
  std::int32_t EntrySize() const { return KeyPrefixSize() + ReferenceSize() + (HasSuffixes() ? kSuffixPtrSize : 0); }
  std::int32_t EntriesOffset() const { return PagePrefixSize() + kHeaderSize; }

  void Init();
  void InitAsRoot();
  void MarkDirty() { SetIsDirty(true); }

  // Whole-range entry moves between pages of one tree.
  void CopyFrom(const TQDBBTreePage& Source, std::int32_t StartNo, std::int32_t Count);
  void AppendFrom(const TQDBBTreePage& Source, std::int32_t StartNo, std::int32_t Count);
  void InsertFrom(const TQDBBTreePage& Source, std::int32_t StartNo, std::int32_t Count);

  std::uint8_t* GetPKey(std::int32_t KeyPosition) const {
    return PageData() + EntriesOffset() + std::size_t(KeyPosition) * EntrySize();
  }
  std::uint8_t* GetPReference(std::int32_t RefPosition) const { return GetPKey(RefPosition) + KeyPrefixSize(); }
  void UpdateKey(std::int32_t Position, const std::uint8_t* Key);
  void UpdateReference(std::int32_t Position, const std::uint8_t* Reference);
  // The child page number of a node entry.
  std::int32_t ChildPageNo(std::int32_t Position) const {
    return GetLittleEndian<std::int32_t>(GetPReference(Position));
  }

  // Entry operations on the tree below this page; see TQDBBTreePageController.
  // On the root, a key too large for two node entries a page is refused (20035)
  // before any page changes.
  void InsertLeafEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                       TQDBKeyPath& KeyPath);
  // False when no entry has that key and reference.
  bool DeleteLeafEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                       TQDBKeyPath& KeyPath) {
    return Controller().DeleteLeafEntry(SessionID, Key, Reference, KeyPath);
  }
  bool FindEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                 TQDBKeyPath& Position) {
    return Controller().FindEntry(SessionID, Key, Reference, Position);
  }
  bool GetFirstPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
    return Controller().GetFirstPosition(SessionID, Position);
  }
  bool GetLastPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
    return Controller().GetLastPosition(SessionID, Position);
  }
  // The first (or last) entry whose key stands in Operator to Key ("entry key < Key").
  bool FindByCondition(std::int32_t SessionID, bool First, const std::uint8_t* Key, TQDBSearchCondition Operator,
                       TQDBKeyPath& Position) {
    return EntryCount() > 0 && Controller().FindByCondition(SessionID, First, Key, Operator, Position);
  }
  void FreeAllPages(std::int32_t SessionID, bool KeepRootPage) { Controller().FreeAllPages(SessionID, KeepRootPage); }
  // Walks the whole tree and raises the first damage found (20028 to 20034, 20194).
  void CheckIntegrity(std::int32_t SessionID, TQDBKeyPath& KeyPath) { Controller().CheckIntegrity(SessionID, KeyPath); }
  void GetFirstKey(std::int32_t SessionID, std::uint8_t* Key) { Controller().GetFirstKey(SessionID, Key); }
  void GetLastKey(std::int32_t SessionID, std::uint8_t* Key) { Controller().GetLastKey(SessionID, Key); }
  void GetFirstEntry(std::int32_t SessionID, std::uint8_t* Key, std::uint8_t* Reference) {
    Controller().GetFirstEntry(SessionID, Key, Reference);
  }
  void GetLastEntry(std::int32_t SessionID, std::uint8_t* Key, std::uint8_t* Reference) {
    Controller().GetLastEntry(SessionID, Key, Reference);
  }
  // Node pages only: 20020 and 20024 "Internal index error" on a leaf.
  void InsertNodeEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                       TQDBKeyPath& KeyPath);
  void DeleteNodeEntry(std::int32_t SessionID, TQDBKeyPath& KeyPath, bool MergeWithLeft,
                       const std::uint8_t* FirstMovedKey);

  TQDBBTreePageController& Controller();

private:
  // A damaged page must not send a search past its end.
  void CheckLoadedPage() const;

  TQDBBTreeKeyRef& LKeyRef;
  TQDBPageManager& LPageManager;
  std::int32_t FHeaderSize;
  std::int32_t FDataSize;
  std::int32_t FLeafReferenceSize;
  TQDBBTreeLeafController FLeafController{*this};
  TQDBBTreeNodeController FNodeController{*this};
};

// "Index integrity error. PageNo=%d EntryNo=%d" with the code given.
[[noreturn]] void RaiseIndexIntegrityError(std::int32_t Code, std::int32_t PageNo, std::int32_t EntryNo);

}  // namespace qdb
