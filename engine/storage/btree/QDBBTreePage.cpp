/*
 * Holds a B-tree page for as long as its object lives, and gives the controllers the header setup,
 * bulk entry moves and dispatch they work with. A loaded page is checked before use. A new one
 * starts with neither key size nor entries, and takes its layout from InitAsRoot or CopyFrom.
 * Entry operations go to the leaf or node controller according to the page's leaf flag, and the
 * controllers come back here to update parents after splits and merges.
 */
#include "engine/storage/btree/QDBBTreePage.h"

#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/btree/QDBBTreeKeyRef.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/file/QDBPageType.h"

namespace qdb {

void RaiseIndexIntegrityError(std::int32_t Code, std::int32_t PageNo, std::int32_t EntryNo) {
  throw EQDBException(Code, "Index integrity error. PageNo=%d EntryNo=%d", {PageNo, EntryNo});
}

TQDBBTreePage::TQDBBTreePage(TQDBPageManager& PageManager, TQDBBTreeKeyRef& KeyRef, std::int32_t SessionID,
                             std::int32_t PageNo)
    : TQDBPageController(PageManager.GetPage(SessionID, PageNo, ptTableIndex, true)),
      LKeyRef(KeyRef),
      LPageManager(PageManager),
      FHeaderSize(PageManager.PageHeaderSize()),
      FDataSize(PageManager.PageDataSize()),
      FLeafReferenceSize(KeyRef.ReferenceSize()) {
  // A constructor that throws never reaches its own destructor, so the page must be put back here.
  try {
    CheckLoadedPage();
  } catch (...) {
    LPageManager.PutPage(Page());
    throw;
  }
}

TQDBBTreePage::TQDBBTreePage(TQDBPageManager& PageManager, TQDBBTreeKeyRef& KeyRef, std::int32_t SessionID)
    : TQDBPageController(PageManager.AddPage(SessionID, ptTableIndex)),
      LKeyRef(KeyRef),
      LPageManager(PageManager),
      FHeaderSize(PageManager.PageHeaderSize()),
      FDataSize(PageManager.PageDataSize()),
      FLeafReferenceSize(KeyRef.ReferenceSize()) {
  Init();
}

TQDBBTreePage::~TQDBBTreePage() {
  try {
    LPageManager.PutPage(Page());
  } catch (...) {
    // A destructor cannot report it; the page cache keeps the page.
  }
}

void TQDBBTreePage::CheckLoadedPage() const {
  // Computed in 64 bits because a damaged header can hold a count and key size near 65535, whose
  // product overflows 32 bits. With 12-byte entries and 4096 data bytes, 339 entries use 18 + 4068
  // = 4086 and pass; 340 use 4098 and fail.
  const std::int64_t used = std::int64_t(EntriesOffset()) + std::int64_t(EntryCount()) * EntrySize();
  if (KeyPrefixSize() != LKeyRef.ShortKeySize() || PageData()[1] > 1 || used > PageDataSize())
    RaiseIndexIntegrityError(20026, PageNo(), EntryCount());
}

// Takes a number because the page given up may be another one, such as the new half when a split
// fails.
void TQDBBTreePage::RemoveIndexPage(std::int32_t SessionID, std::int32_t PageNo) const {
  LPageManager.RemovePage(SessionID, PageNo);
}

void TQDBBTreePage::Init() {
  std::memset(PageData(), 0, kHeaderSize);
  // The zeroed links would read as page 0; -1 means no neighbour.
  SetLeftPageNo(-1);
  SetRightPageNo(-1);
}

void TQDBBTreePage::InitAsRoot() {
  Init();
  SetIsRoot(true);
  SetIsLeaf(true);
  PageData()[10] = 1;  // HasKeys
  SetKeyPrefixSize(LKeyRef.ShortKeySize());
}

// The header comes along too, with root flag, leaf flag and neighbour links, so the caller must
// then correct those that differ.
void TQDBBTreePage::CopyFrom(const TQDBBTreePage& Source, std::int32_t StartNo, std::int32_t Count) {
  const std::int32_t offset = Source.EntriesOffset();
  std::memcpy(PageData(), Source.PageData(), offset);
  std::memcpy(PageData() + offset, Source.GetPKey(StartNo), std::size_t(Count) * Source.EntrySize());
  SetEntryCount(Count);
}

void TQDBBTreePage::AppendFrom(const TQDBBTreePage& Source, std::int32_t StartNo, std::int32_t Count) {
  const std::int32_t own = EntryCount();
  std::memcpy(GetPKey(own), Source.GetPKey(StartNo), std::size_t(Count) * EntrySize());
  SetEntryCount(own + Count);
}

void TQDBBTreePage::InsertFrom(const TQDBBTreePage& Source, std::int32_t StartNo, std::int32_t Count) {
  const std::int32_t own = EntryCount();
  // The ranges overlap when Count is less than own, hence memmove. With 5 own entries and 2 new
  // ones, entries 0 to 4 move to 2 to 6, and the new ones fill 0 and 1.
  std::memmove(GetPKey(Count), GetPKey(0), std::size_t(own) * EntrySize());
  std::memcpy(GetPKey(0), Source.GetPKey(StartNo), std::size_t(Count) * EntrySize());
  SetEntryCount(own + Count);
}

void TQDBBTreePage::UpdateKey(std::int32_t Position, const std::uint8_t* Key) {
  std::memcpy(GetPKey(Position), Key, KeyPrefixSize());
}

void TQDBBTreePage::UpdateReference(std::int32_t Position, const std::uint8_t* Reference) {
  std::memcpy(GetPReference(Position), Reference, ReferenceSize());
}

void TQDBBTreePage::InsertLeafEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                                    TQDBKeyPath& KeyPath) {
  if (IsRoot()) LKeyRef.CheckKeyFitsPage(PageDataSize());
  Controller().InsertLeafEntry(SessionID, Key, Reference, KeyPath);
}

void TQDBBTreePage::InsertNodeEntry(std::int32_t SessionID, const std::uint8_t* Key, const std::uint8_t* Reference,
                                    TQDBKeyPath& KeyPath) {
  if (IsLeaf()) throw EQDBException(20020, "Internal index error");
  FNodeController.InsertNodeEntry(SessionID, Key, Reference, KeyPath);
}

// FirstMovedKey may be null when MergeWithLeft is true, as left merges and empty-page removal pass
// it.
void TQDBBTreePage::DeleteNodeEntry(std::int32_t SessionID, TQDBKeyPath& KeyPath, bool MergeWithLeft,
                                    const std::uint8_t* FirstMovedKey) {
  if (IsLeaf()) throw EQDBException(20024, "Internal index error");
  FNodeController.DeleteNodeEntry(SessionID, KeyPath, MergeWithLeft, FirstMovedKey);
}

// Chosen anew at each call, since a root split turns a leaf root into a node while its object is
// in use.
TQDBBTreePageController& TQDBBTreePage::Controller() {
  if (IsLeaf()) return FLeafController;
  return FNodeController;
}

}  // namespace qdb
