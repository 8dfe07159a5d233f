/*
 * Maps page numbers to 16-bit counters in a B-tree and changes a counter by finding its entry,
 * computing the new value and writing it back to the leaf. Lookups yield a key path whose last
 * item names the leaf page and the entry in it, and the value methods reopen that leaf from the
 * path. FRootPageNo is shared by all of this, so CreateIndex or OpenIndex has to set it before
 * entries are searched or changed. Derived classes decide through HasFreeSpace when a page is
 * full.
 */
#include "engine/storage/pageindexes/QDBBTreePageIndex.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/btree/QDBBTreePage.h"

namespace qdb {

namespace {

constexpr TQDBPositionErrors kPageIndexPositionErrors{20115, 20116, "Index error: invalid page number",
                                                      20099, 20100, 20101, 20102};

// Holds the page number as the four bytes used for a tree key. Used as a temporary, it lives until
// the end of the full expression, so Bytes may be passed to a call but must not be kept after it.
struct TPageKey {
  explicit TPageKey(std::int32_t PageNo) { PutLittleEndian(Bytes, PageNo); }
  std::uint8_t Bytes[4];
};

struct TPageValue {
  // The cast keeps only the low 16 bits, so values have to stay within 0 to 65535; 65536 would be
  // stored as 0.
  explicit TPageValue(std::int32_t Value) { PutLittleEndian(Bytes, std::uint16_t(Value)); }
  std::uint8_t Bytes[2];
};

// An empty path has no last item to read a leaf and entry from, so the methods taking a position
// call this first. Code tells which operation was refused.
void CheckPosition(const TQDBKeyPath& Position, std::int32_t Code) {
  if (Position.Count == 0) throw EQDBException(Code, "Index error: invalid position");
}

}  // namespace

TQDBBTreePageIndex::TQDBBTreePageIndex(TQDBPageManager& PageManager)
    : LPageManager(PageManager), FPositions(PageManager, FKeyRef, kPageIndexPositionErrors) {}

void TQDBBTreePageIndex::CreateIndex(std::int32_t SessionID) {
  TQDBBTreePage root(LPageManager, FKeyRef, SessionID);
  root.InitAsRoot();
  root.MarkDirty();
  // The root's number is known only once the page object exists, and later calls reopen the tree
  // by it.
  FRootPageNo = root.PageNo();
}

void TQDBBTreePageIndex::DropIndex(std::int32_t SessionID) {
  {
    // The block ends the root page object's life before the root number is given up.
    TQDBBTreePage root(LPageManager, FKeyRef, SessionID, FRootPageNo);
    root.FreeAllPages(SessionID, false);
  }
  // With -1 here, searches, additions and subtractions throw until CreateIndex or OpenIndex
  // supplies a root.
  FRootPageNo = -1;
}

void TQDBBTreePageIndex::EmptyIndex(std::int32_t SessionID) {
  TQDBBTreePage root(LPageManager, FKeyRef, SessionID, FRootPageNo);
  // Passing true keeps the root page, so FRootPageNo and any copy of it held with the table stay
  // valid.
  root.FreeAllPages(SessionID, true);
  root.InitAsRoot();
  root.MarkDirty();
}

bool TQDBBTreePageIndex::GetFirstIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
  return FPositions.GetFirstIndexPosition(SessionID, FRootPageNo, Position);
}

bool TQDBBTreePageIndex::GetLastIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
  return FPositions.GetLastIndexPosition(SessionID, FRootPageNo, Position);
}

bool TQDBBTreePageIndex::NextIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
  return FPositions.NextIndexPosition(SessionID, Position);
}

bool TQDBBTreePageIndex::PriorIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
  return FPositions.PriorIndexPosition(SessionID, Position);
}

bool TQDBBTreePageIndex::FindPageEntry(std::int32_t SessionID, std::int32_t PageNo, TQDBKeyPath& Position) {
  return FindByPageNo(SessionID, PageNo, true, scEqual, Position);
}

bool TQDBBTreePageIndex::FindPageBeside(std::int32_t SessionID, std::int32_t PageNo, bool Next,
                                        TQDBKeyPath& Position) {
  // Direction and operator have to agree: the first entry above PageNo or the last one below it.
  // With pages 3, 7 and 9 indexed, 8 gives 9 for Next and 7 otherwise, though 8 itself has no
  // entry.
  return FindByPageNo(SessionID, PageNo, Next, Next ? scGreater : scLower, Position);
}

bool TQDBBTreePageIndex::FindByPageNo(std::int32_t SessionID, std::int32_t PageNo, bool First,
                                      TQDBSearchCondition Operator, TQDBKeyPath& Position) {
  if (FRootPageNo == -1) throw EQDBException(20117, "Index error: invalid page number");
  Position.Clear();
  TQDBBTreePage root(LPageManager, FKeyRef, SessionID, FRootPageNo);
  return root.FindByCondition(SessionID, First, TPageKey(PageNo).Bytes, Operator, Position);
}

std::int32_t TQDBBTreePageIndex::GetPageValue(std::int32_t SessionID, const TQDBKeyPath& Position) {
  CheckPosition(Position, 20107);
  TQDBBTreePage leaf(LPageManager, FKeyRef, SessionID, Position.LastItem().PageNo);
  return GetLittleEndian<std::uint16_t>(leaf.GetPReference(Position.LastItem().EntryNo));
}

// Overwrites the value in place and leaves the key alone, so the tree keeps its shape and Position
// still names the entry. A value of 0 is not removed here; SubtractFromPageValue handles that
// case.
void TQDBBTreePageIndex::SetPageValue(std::int32_t SessionID, const TQDBKeyPath& Position, std::int32_t Value) {
  CheckPosition(Position, 20108);
  TQDBBTreePage leaf(LPageManager, FKeyRef, SessionID, Position.LastItem().PageNo);
  leaf.UpdateReference(Position.LastItem().EntryNo, TPageValue(Value).Bytes);
  leaf.MarkDirty();
}

std::int32_t TQDBBTreePageIndex::GetPageNoAtPosition(std::int32_t SessionID, const TQDBKeyPath& Position) {
  CheckPosition(Position, 20103);
  TQDBBTreePage leaf(LPageManager, FKeyRef, SessionID, Position.LastItem().PageNo);
  return GetLittleEndian<std::int32_t>(leaf.GetPKey(Position.LastItem().EntryNo));
}

// On failure PageNo and the entry number in Position stay as they were; both are set together on
// the first entry that HasFreeSpace accepts.
bool TQDBBTreePageIndex::FindInLeaf(std::int32_t SessionID, bool FromLast, std::int32_t Amount, std::int32_t& PageNo,
                                    TQDBKeyPath& Position) {
  TQDBKeyPathItem& item = Position.LastItem();
  TQDBBTreePage leaf(LPageManager, FKeyRef, SessionID, item.PageNo);
  const std::int32_t count = leaf.EntryCount();
  // The entries' layout is read once: a scan may pass every entry of the leaf.
  const std::uint8_t* entries = leaf.GetPKey(0);
  const std::size_t entrySize = std::size_t(leaf.EntrySize());
  const std::size_t valueOffset = std::size_t(leaf.KeyPrefixSize());
  for (std::int32_t n = 0; n < count; ++n) {
    // With three entries the order is 2, 1, 0 from the last and 0, 1, 2 from the first.
    const std::int32_t i = FromLast ? count - 1 - n : n;
    // Entries lie back to back, each starting with its key and holding the value after the key
    // prefix. With a 6-byte entry and a 4-byte prefix, entry 2 starts at byte 12 and its value at
    // byte 16.
    const std::uint8_t* entry = entries + std::size_t(i) * entrySize;
    if (HasFreeSpace(GetLittleEndian<std::uint16_t>(entry + valueOffset), Amount)) {
      PageNo = GetLittleEndian<std::int32_t>(entry);
      item.EntryNo = i;
      return true;
    }
  }
  return false;
}

// Looks at no more than two leaves, which bounds the cost on a large tree. A false result
// therefore means that neither end offered room, not that every page is full. An empty tree
// returns false at once.
bool TQDBBTreePageIndex::FindPageWithFreeSpace(std::int32_t SessionID, std::int32_t Amount, std::int32_t& PageNo,
                                               TQDBKeyPath& Position) {
  if (!GetLastIndexPosition(SessionID, Position)) return false;
  if (FindInLeaf(SessionID, true, Amount, PageNo, Position)) return true;
  // The result needs no test, because finding a last position has shown that the tree has entries.
  GetFirstIndexPosition(SessionID, Position);
  return FindInLeaf(SessionID, false, Amount, PageNo, Position);
}

void TQDBBTreePageIndex::AddToPageValue(std::int32_t SessionID, std::int32_t Amount, std::int32_t PageNo) {
  if (FRootPageNo == -1) throw EQDBException(20118, "Index error: invalid page number");
  TQDBKeyPath position;
  if (!FindPageEntry(SessionID, PageNo, position)) {
    TQDBBTreePage root(LPageManager, FKeyRef, SessionID, FRootPageNo);
    TQDBKeyPath path;
    // The first value goes in as given; HasFreeSpace is asked only about entries that already
    // exist. The insertion fills a path of its own, which is not needed afterwards.
    root.InsertLeafEntry(SessionID, TPageKey(PageNo).Bytes, TPageValue(Amount).Bytes, path);
    return;
  }
  AddToValueAt(SessionID, Amount, position);
}

void TQDBBTreePageIndex::AddToValueAt(std::int32_t SessionID, std::int32_t Amount, const TQDBKeyPath& Position) {
  CheckPosition(Position, 20108);
  const TQDBKeyPathItem& item = Position.LastItem();
  TQDBBTreePage leaf(LPageManager, FKeyRef, SessionID, item.PageNo);
  const std::int32_t value = GetLittleEndian<std::uint16_t>(leaf.GetPReference(item.EntryNo));
  // The test comes before the write, so a refused addition leaves the stored value unchanged.
  if (!HasFreeSpace(value, Amount)) throw EQDBException(20106, "Cannot add data item to page. Page is full");
  leaf.UpdateReference(item.EntryNo, TPageValue(value + Amount).Bytes);
  leaf.MarkDirty();
}

void TQDBBTreePageIndex::SubtractFromPageValue(std::int32_t SessionID, std::int32_t Amount, std::int32_t NewValue,
                                               std::int32_t PageNo) {
  if (FRootPageNo == -1) throw EQDBException(20110, "Invalid page number");
  TQDBKeyPath position;
  if (!FindPageEntry(SessionID, PageNo, position)) throw EQDBException(20111, "Invalid page number");
  // Read even when NewValue replaces it, since removing the entry below needs the old value along
  // with the key.
  const std::int32_t stored = GetPageValue(SessionID, position);
  std::int32_t value = NewValue;
  // A stored 500 less an Amount of 200 becomes 300, and less 500 becomes 0, which removes the
  // entry. With NewValue at 0 or above, Amount plays no part.
  if (NewValue < 0) {
    if (stored == 0) throw EQDBException(20112, "Index error: page is empty");
    if (Amount > stored)
      throw EQDBException(OwnErrorCode::PageIndexUnderflow, "Index error: cannot subtract %d from page %d holding %d",
                          {Amount, PageNo, stored});
    value = stored - Amount;
  }
  if (value != 0) {
    SetPageValue(SessionID, position, value);
    return;
  }
  // Removal starts from the root rather than from the position found above, and identifies the
  // entry by page number and stored value.
  TQDBBTreePage root(LPageManager, FKeyRef, SessionID, FRootPageNo);
  TQDBKeyPath path;
  root.DeleteLeafEntry(SessionID, TPageKey(PageNo).Bytes, TPageValue(stored).Bytes, path);
}

}  // namespace qdb
