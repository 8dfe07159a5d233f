/*
 * Keeps a B-tree whose leaf entries pair a record's key with its record ID, and serves a table's
 * cursors from it: reading in key order, uniqueness checks, record numbers and upkeep as records
 * change. The tree is reached through the root page number in the index definition, where -1
 * stands for no tree. FKeyRef describes the key layout for the page operations and must be
 * assigned, by creating or opening the index, before any of them runs. Reading finds a key path,
 * takes the record ID from its leaf entry and has the record manager load the record. A position
 * kept in the caller's cache lets the next read step on without a new search from the root.
 */
#include "engine/storage/btree/QDBBTreeRecordIndex.h"

#include <typeinfo>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/btree/QDBBTreeBulkLoader.h"
#include "engine/storage/btree/QDBBTreeLeafEntries.h"
#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/btree/QDBSteppingPosition.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/componentservices/QDBLocalCursorFactory.h"
#include "engine/storage/search/QDBIndexPositionCache.h"
#include "engine/storage/tables/QDBBaseIndexManager.h"
#include "engine/storage/tables/QDBBaseRecordManager.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBDuplicateKey.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {

// An index built over a filled table sorts its keys in up to a tenth of the free
// memory.
constexpr std::int64_t kSortShareOfFreeMemory = 10;

// The initializers follow the field order of TQDBPositionErrors, so a field added or moved there
// shifts these codes without a compile error as long as the types still fit.
constexpr TQDBPositionErrors kRecordIndexPositionErrors{20121, 20122, "Invalid page number", 20069, 20070, 20069, 20071};

// The stored form of a record ID: four bytes of page number, then two of item number, low byte
// first. Page 258, item 3 becomes 02 01 00 00 03 00. RecordIDOf reads the same layout, and
// AssignKeyRef announces its size of 6, so the three change together.
struct TReference {
  explicit TReference(TQDBPageItemID RecordID) {
    PutLittleEndian(Bytes, RecordID.PageNo);
    PutLittleEndian(Bytes + 4, RecordID.ItemNo);
  }
  std::uint8_t Bytes[6];
};

TQDBPageItemID RecordIDOf(const std::uint8_t* Reference) {
  return {GetLittleEndian<std::int32_t>(Reference), GetLittleEndian<std::uint16_t>(Reference + 4)};
}

// Closes the filling cursor's table however the fill ends.
class TOpenTable {
public:
  // If opening raises, the constructor has not finished and the destructor does not run, so
  // CloseTable is called just for a table that did open.
  explicit TOpenTable(TQDBCursor& Cursor) : FCursor(Cursor) {
    FCursor.OpenTableByFieldDefs(FCursor.FFieldDefs, FCursor.FIndexDefs, FCursor.FConstraintDefs);
  }
  TOpenTable(const TOpenTable&) = delete;
  TOpenTable& operator=(const TOpenTable&) = delete;
  // An exception that left a destructor would end the program, hence the catch around closing.
  ~TOpenTable() {
    try {
      FCursor.CloseTable();
    } catch (...) {
      // The fill's own error, if any, is the one to report.
    }
  }

private:
  TQDBCursor& FCursor;
};

}  // namespace

TQDBBTreeRecordIndex::TQDBBTreeRecordIndex(TQDBBaseIndexManager& IndexManager)
    : TQDBIndex(IndexManager) {}

TQDBTableData& TQDBBTreeRecordIndex::Table() const { return IndexManager().TableData(); }

// Asked anew at each use rather than stored, so the index holds no page manager of its own.
TQDBPageManager& TQDBBTreeRecordIndex::Pages() const { return *IndexManager().GetPageManager(*this); }

std::int32_t TQDBBTreeRecordIndex::RootPageNo() const { return FIndexDef ? FIndexDef->RootPageNo() : -1; }

// Built per call and cheap to make: it holds references to the page manager and FKeyRef and a copy
// of the error codes. It must not outlive this index.
TQDBBTreePositions TQDBBTreeRecordIndex::Positions() { return {Pages(), FKeyRef, kRecordIndexPositionErrors}; }

std::int32_t TQDBBTreeRecordIndex::IndexID() const { return FIndexDef->ObjectID(); }

// Reads FIndexDef, so the base class must have taken over the definition first. The size 6 is that
// of TReference::Bytes.
void TQDBBTreeRecordIndex::AssignKeyRef() {
  FKeyRef.Assign(*FIndexDef, &Table());
  FKeyRef.SetReferenceSize(6);
}

// Opens the root for one operation. Code lets each caller report a missing tree under its own
// number.
TQDBBTreePage TQDBBTreeRecordIndex::Root(std::int32_t SessionID, std::int32_t Code) {
  if (RootPageNo() == -1) throw EQDBException(Code, "Invalid page number");
  return TQDBBTreePage(Pages(), FKeyRef, SessionID, RootPageNo());
}

// Makes an empty root, records its page number in both the caller's definition and the index's
// own, then fills the tree from the records already in the table. The key size is checked before a
// page is added, so a key that is too long leaves no page behind.
void TQDBBTreeRecordIndex::CreateIndex(TQDBCursor& Cursor, TQDBIndexDef& aIndexDef) {
  TQDBIndex::CreateIndex(Cursor, aIndexDef);
  AssignKeyRef();
  FKeyRef.CheckKeyFitsPage(Pages().PageDataSize());
  const std::int32_t sessionID = Cursor.SessionID();
  {
    TQDBBTreePage root(Pages(), FKeyRef, sessionID);
    root.InitAsRoot();
    root.MarkDirty();
    aIndexDef.SetRootPageNo(root.PageNo());
    FIndexDef->SetRootPageNo(root.PageNo());
  }
  // A failed fill, for instance on a duplicate key, frees the whole tree, root included, and sets
  // both definitions back to -1. Otherwise they would go on naming a freed page. The error then
  // passes on.
  try {
    FillFromTable(Cursor);
  } catch (...) {
    {
      TQDBBTreePage root(Pages(), FKeyRef, sessionID, RootPageNo());
      root.FreeAllPages(sessionID, false);
    }
    aIndexDef.SetRootPageNo(-1);
    FIndexDef->SetRootPageNo(-1);
    throw;
  }
}

// Reads the table through a second cursor, so the caller's cursor keeps its place. Both ways of
// filling need the empty root that CreateIndex has just made.
void TQDBBTreeRecordIndex::FillFromTable(TQDBCursor& Cursor) {
  TQDBLocalCursorFactory* factory = LocalCursorFactory();
  // An empty table has nothing to fill in; a table being created is not listed yet,
  // so no cursor could open it.
  const TQDBBaseRecordManager* records = Table().RecordManager();
  if (factory == nullptr || Cursor.FSession == nullptr || (records != nullptr && records->FRecordCount == 0)) return;
  std::unique_ptr<TQDBCursor> reader = factory->CreateLocalCursor(*Cursor.FSession, Table().TableName());
  // Declared after the reader and so destroyed before it: the table is closed while its cursor
  // still exists.
  TOpenTable open(*reader);
  const std::int64_t expected = records != nullptr ? records->FRecordCount : 0;
  // Keys sorted in memory fill the tree bottom up; beyond the memory budget each key
  // goes in on its own.
  if (TQDBBTreeLeafEntries::BytesFor(FKeyRef, expected) > MemoryManager.GetFreeMemorySize() / kSortShareOfFreeMemory) {
    while (reader->GetRecordBuffer(grmNext) == grrOK) {
      // The check has to come before the insertion, since afterwards the search would find the
      // record's own key.
      RefuseDuplicate(Cursor.SessionID(), reader->FCurrentRecordBuffer);
      InsertEntry(Cursor.SessionID(), reader->FCurrentRecordBuffer, reader->CurrentRecordID);
    }
    return;
  }
  TQDBBTreeLeafEntries entries(FKeyRef, expected);
  while (reader->GetRecordBuffer(grmNext) == grrOK)
    entries.Add(reader->FCurrentRecordBuffer, TReference(reader->CurrentRecordID).Bytes);
  entries.Sort();
  // One check over the sorted entries replaces the search per record, and it comes before the
  // load, so a duplicate is refused while the tree is still empty.
  if ((FIndexDef->Unique() || FIndexDef->Primary()) && entries.HasEqualKeys())
    throw DuplicateKeyError(FIndexDef->Primary(), ImpliedConstraintName(*FIndexDef));
  TQDBBTreePage root = Root(Cursor.SessionID(), 20127);
  TQDBBTreeBulkLoader(root, Cursor.SessionID()).Load(entries.InOrder());
}

// Raises when a unique or primary index already holds the key of RecordBuffer; for other indexes
// it does nothing.
void TQDBBTreeRecordIndex::RefuseDuplicate(std::int32_t SessionID, const std::uint8_t* RecordBuffer) {
  // An index without a tree is left to the change itself to refuse, with its own code.
  if ((!FIndexDef->Unique() && !FIndexDef->Primary()) || RootPageNo() == -1) return;
  if (!CanInsertRecord(SessionID, RecordBuffer))
    throw DuplicateKeyError(FIndexDef->Primary(), ImpliedConstraintName(*FIndexDef));
}

// The record ID goes in along with the key, which tells entries with equal keys apart in an index
// that is not unique. The reference bytes belong to a temporary that lives until the call returns.
void TQDBBTreeRecordIndex::InsertEntry(std::int32_t SessionID, const std::uint8_t* RecordBuffer,
                                       TQDBPageItemID RecordID) {
  const TQDBRecordShortKey key(FKeyRef, RecordBuffer);
  TQDBBTreePage root = Root(SessionID, 20127);
  TQDBKeyPath path;
  root.InsertLeafEntry(SessionID, key.Get(), TReference(RecordID).Bytes, path);
}

// Frees the root too but leaves its number in the definition, so the index must not be used again
// until CreateIndex has set a new root, as RebuildTemporaryIndex does.
void TQDBBTreeRecordIndex::DropIndex(std::int32_t SessionID) { Root(SessionID, 20119).FreeAllPages(SessionID, false); }

// Keeps the root page and makes it an empty root again, so the page number in the index definition
// stays valid.
void TQDBBTreeRecordIndex::EmptyIndex(std::int32_t SessionID) {
  TQDBBTreePage root = Root(SessionID, 20120);
  root.FreeAllPages(SessionID, true);
  root.InitAsRoot();
  root.MarkDirty();
}

void TQDBBTreeRecordIndex::OpenIndex(const TQDBIndexDef& aIndexDef) {
  TQDBIndex::OpenIndex(aIndexDef);
  AssignKeyRef();
}

void TQDBBTreeRecordIndex::RebuildTemporaryIndex(TQDBCursor& Cursor) {
  DropIndex(Cursor.SessionID());
  CreateIndex(Cursor, *FIndexDef);
}

bool TQDBBTreeRecordIndex::GetFirstIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
  return Positions().GetFirstIndexPosition(SessionID, RootPageNo(), Position);
}

bool TQDBBTreeRecordIndex::GetLastIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
  return Positions().GetLastIndexPosition(SessionID, RootPageNo(), Position);
}

// The last item of the path is the leaf level, whose entry holds the record ID. An empty path has
// no such item and raises.
TQDBPageItemID TQDBBTreeRecordIndex::GetPositionReference(std::int32_t SessionID, const TQDBKeyPath& Position) {
  if (Position.Count == 0) throw EQDBException(20068, "Index error: invalid position");
  TQDBBTreePage leaf(Pages(), FKeyRef, SessionID, Position.LastItem().PageNo);
  return RecordIDOf(leaf.GetPReference(Position.LastItem().EntryNo));
}

// Gives the cache's position if it is exactly a TQDBSteppingPosition, otherwise null, also for a
// class derived from it. A null cache gives null, so a non-null result implies that there is a
// cache; DeliverRecord relies on this.
TQDBSteppingPosition* TQDBBTreeRecordIndex::SteppingPositionIn(TQDBIndexPositionCache* Cache) {
  // Asked at every step: the exact type is compared, cheaper than a cast's search.
  TQDBIndexPosition* kept = Cache != nullptr ? Cache->Position.get() : nullptr;
  return kept != nullptr && typeid(*kept) == typeid(TQDBSteppingPosition) ? static_cast<TQDBSteppingPosition*>(kept)
                                                                          : nullptr;
}

// Leaves the cache with a stepping position, replacing one of another type, so that the next read
// through this cache can step from it.
void TQDBBTreeRecordIndex::CachePosition(const TQDBKeyPath& Position, TQDBPageItemID RecordID,
                                         std::int32_t TableState, TQDBIndexPositionCache& Cache) const {
  TQDBSteppingPosition* kept = SteppingPositionIn(&Cache);
  if (kept == nullptr) {
    auto made = std::make_unique<TQDBSteppingPosition>();
    kept = made.get();
    Cache.Position = std::move(made);
  }
  KeepPosition(Position, RecordID, TableState, Cache, *kept);
}

// Stamps the cache with the index, table state and record that GetRecordBuffer later compares
// before it trusts the kept path. When the kept path has moved itself, Position and Kept are the
// same object and there is nothing to copy.
void TQDBBTreeRecordIndex::KeepPosition(const TQDBKeyPath& Position, TQDBPageItemID RecordID, std::int32_t TableState,
                                        TQDBIndexPositionCache& Cache, TQDBSteppingPosition& Kept) const {
  Cache.IndexID = IndexID();
  Cache.TableState = TableState;
  Cache.RecordID = RecordID;
  // A cursor walking an index caches a position per record: the cached path is
  // overwritten in place rather than made anew, and keeps the leaf's record IDs.
  if (&Kept != &Position) Kept.Assign(Position);
}

// Looks for the entry's record ID among those remembered for its leaf. On a miss it reads the IDs
// of the whole leaf at once, so that further steps inside this leaf need not open the page. The
// IDs are held per page, index and table state, and a change of one of these calls for a new read.
// If the entry is still not found, it is read directly from the page.
TQDBPageItemID TQDBBTreeRecordIndex::SteppingReference(std::int32_t SessionID, const TQDBKeyPath& Position,
                                                       TQDBSteppingPosition& Stepping, std::int32_t TableState) {
  const TQDBKeyPathItem& at = Position.LastItem();
  if (const TQDBPageItemID* known = Stepping.LeafRecordID(at.PageNo, at.EntryNo, IndexID(), TableState)) return *known;
  {
    const TQDBBTreePage leaf(Pages(), FKeyRef, SessionID, at.PageNo);
    Stepping.ReadLeaf(at.PageNo, IndexID(), TableState, [&leaf](std::vector<TQDBPageItemID>& IDs) {
      IDs.reserve(static_cast<std::size_t>(leaf.EntryCount()));
      for (std::int32_t i = 0; i < leaf.EntryCount(); ++i) IDs.push_back(RecordIDOf(leaf.GetPReference(i)));
    });
  }
  if (const TQDBPageItemID* read = Stepping.LeafRecordID(at.PageNo, at.EntryNo, IndexID(), TableState)) return *read;
  return GetPositionReference(SessionID, Position);
}

// Loads the record at Position into NavigationInfo and then brings the cache up to it. The cache
// is updated last, so a failed read does not stamp it with a record that was not delivered.
// Without a stepping position the path is copied into the cache, if there is one.
void TQDBBTreeRecordIndex::DeliverRecord(std::int32_t SessionID, const TQDBKeyPath& Position,
                                         TQDBNavigationInfo& NavigationInfo,
                                         TQDBIndexPositionCache* IndexPositionCache, std::int32_t TableState,
                                         TQDBSteppingPosition* Stepping) {
  NavigationInfo.GetRecordResult = grrOK;
  NavigationInfo.FirstPosition = false;
  NavigationInfo.LastPosition = false;
  if (Position.Count == 0) throw EQDBException(20068, "Index error: invalid position");
  NavigationInfo.RecordID = Stepping != nullptr ? SteppingReference(SessionID, Position, *Stepping, TableState)
                                                : GetPositionReference(SessionID, Position);
  // The record manager is to read exactly the record named by RecordID, so the mode is grmCurrent
  // during the call. The caller's mode is put back on success and on error alike.
  const TQDBGetRecordMode mode = NavigationInfo.GetRecordMode;
  NavigationInfo.GetRecordMode = grmCurrent;
  try {
    Table().RecordManager()->GetRecordBuffer(SessionID, NavigationInfo);
  } catch (...) {
    NavigationInfo.GetRecordMode = mode;
    throw;
  }
  NavigationInfo.GetRecordMode = mode;
  if (Stepping == nullptr) {
    if (IndexPositionCache != nullptr) CachePosition(Position, NavigationInfo.RecordID, TableState, *IndexPositionCache);
    return;
  }
  // The record of the next step is most likely the neighbouring entry's.
  const TQDBKeyPathItem& at = Position.LastItem();
  // Looks one entry further in the reading direction: from entry 4, that is 3 for grmPrior and 5
  // otherwise. Just the remembered IDs are asked, so no index page is opened for the sake of a
  // prefetch.
  const std::int32_t ahead = at.EntryNo + (mode == grmPrior ? -1 : 1);
  if (const TQDBPageItemID* next = Stepping->LeafRecordID(at.PageNo, ahead, IndexID(), TableState))
    Table().RecordManager()->PrefetchRecord(*next);
  KeepPosition(Position, NavigationInfo.RecordID, TableState, *IndexPositionCache, *Stepping);
}

// Reports the end in the reading direction and sets the matching edge flag. GetRecordBuffer takes
// the same flags as a request to start at that edge, so reading backwards after EOF with the flags
// kept delivers the last entry.
void TQDBBTreeRecordIndex::DeliverEnd(TQDBNavigationInfo& NavigationInfo) {
  const bool forward = NavigationInfo.GetRecordMode == grmNext;
  NavigationInfo.GetRecordResult = forward ? grrEOF : grrBOF;
  NavigationInfo.FirstPosition = !forward;
  NavigationInfo.LastPosition = forward;
}

// Takes one of three ways to the wanted record. A set FirstPosition or LastPosition delivers that
// edge entry itself; a cache that stands on the current record steps its kept path; otherwise the
// current record is searched by key and record ID and the path found moves by one entry.
void TQDBBTreeRecordIndex::GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo,
                                           TQDBIndexPositionCache* IndexPositionCache, std::int32_t TableState) {
  if (NavigationInfo.GetRecordMode == grmCurrent)
    throw EQDBException(20053, "Invalid 'get record' mode for index: grmCurrent");
  if (RootPageNo() == -1) throw EQDBException(20123, "Invalid page number");
  TQDBSteppingPosition* const stepping = SteppingPositionIn(IndexPositionCache);
  const bool fromEdge = NavigationInfo.FirstPosition || NavigationInfo.LastPosition;
  // The kept path counts just for the same index, record and table state; after a change in one of
  // them, its pages and entry numbers may no longer fit the tree.
  if (!fromEdge && stepping != nullptr && IndexPositionCache->IsAt(IndexID(), NavigationInfo.RecordID, TableState))
    return StepKeptPosition(SessionID, NavigationInfo, *IndexPositionCache, TableState, *stepping);
  TQDBKeyPath position;
  if (fromEdge) {
    const bool found = NavigationInfo.FirstPosition ? GetFirstIndexPosition(SessionID, position)
                                                    : GetLastIndexPosition(SessionID, position);
    if (!found) {
      NavigationInfo.GetRecordResult = grrError;
      return;
    }
    DeliverRecord(SessionID, position, NavigationInfo, IndexPositionCache, TableState, stepping);
    return;
  }
  // The search builds its key from RecordBuffer, which must therefore still hold the values under
  // which the record was indexed. A record that is not found gives grrError, not an end of the
  // index.
  if (!GetIndexPosition(SessionID, NavigationInfo.RecordID, NavigationInfo.RecordBuffer, position)) {
    NavigationInfo.GetRecordResult = grrError;
    return;
  }
  const bool stepped = NavigationInfo.GetRecordMode == grmNext ? Positions().NextIndexPosition(SessionID, position)
                                                               : Positions().PriorIndexPosition(SessionID, position);
  if (stepped)
    DeliverRecord(SessionID, position, NavigationInfo, IndexPositionCache, TableState, stepping);
  else
    DeliverEnd(NavigationInfo);
}

void TQDBBTreeRecordIndex::StepKeptPosition(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo,
                                            TQDBIndexPositionCache& Cache, std::int32_t TableState,
                                            TQDBSteppingPosition& Kept) {
  // The kept position moves itself: no path is made or copied per step. A step that
  // fails part way leaves the cache standing on no record, so that the next step
  // searches again.
  try {
    // At the end of the index the step returns false without moving the path, so the cache still
    // matches the last record delivered.
    const bool stepped = NavigationInfo.GetRecordMode == grmNext ? Positions().NextIndexPosition(SessionID, Kept)
                                                                 : Positions().PriorIndexPosition(SessionID, Kept);
    if (stepped)
      DeliverRecord(SessionID, Kept, NavigationInfo, &Cache, TableState, &Kept);
    else
      DeliverEnd(NavigationInfo);
  } catch (...) {
    Cache.Position.reset();
    throw;
  }
}

// Finds the nearest entry by key alone, so the record in the buffer need not be in the index.
// Entries with an equal key are passed over: with keys 10, 20, 20 and 30 and a buffer holding 20,
// grmNext delivers 30 and any other mode 10.
void TQDBBTreeRecordIndex::GetClosestRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo,
                                                  TQDBIndexPositionCache* IndexPositionCache,
                                                  std::int32_t TableState) {
  TQDBBTreePage root = Root(SessionID, 20293);
  const TQDBRecordShortKey key(FKeyRef, NavigationInfo.RecordBuffer);
  const bool next = NavigationInfo.GetRecordMode == grmNext;
  TQDBKeyPath position;
  if (root.FindByCondition(SessionID, next, key.Get(), next ? scGreater : scLower, position))
    DeliverRecord(SessionID, position, NavigationInfo, IndexPositionCache, TableState,
                  SteppingPositionIn(IndexPositionCache));
  else
    DeliverEnd(NavigationInfo);
}

std::unique_ptr<TQDBIndexPosition> TQDBBTreeRecordIndex::CreateIndexPosition() {
  return std::make_unique<TQDBKeyPath>();
}

// Searches for the key together with the record ID, so among equal keys it finds this record's own
// entry. IndexPosition must be a TQDBKeyPath, as CreateIndexPosition makes it; another type makes
// the cast throw.
bool TQDBBTreeRecordIndex::GetIndexPosition(std::int32_t SessionID, TQDBPageItemID RecordID,
                                            const std::uint8_t* RecordBuffer, TQDBIndexPosition& IndexPosition) {
  TQDBBTreePage root = Root(SessionID, 20124);
  auto& position = dynamic_cast<TQDBKeyPath&>(IndexPosition);
  position.Clear();
  const TQDBRecordShortKey key(FKeyRef, RecordBuffer);
  return root.FindEntry(SessionID, key.Get(), TReference(RecordID).Bytes, position);
}

int TQDBBTreeRecordIndex::CompareRecordPositionsInIndex(const TQDBIndexPosition& RecordPosition1,
                                                        const TQDBIndexPosition& RecordPosition2) {
  return dynamic_cast<const TQDBKeyPath&>(RecordPosition1).Compare(dynamic_cast<const TQDBKeyPath&>(RecordPosition2));
}

// Counts from 1 by walking the leaves leftwards, so the cost grows with the number of leaves
// before the record. Entry 2 of a leaf with leaves of 8 and 10 entries to its left gives 3 + 8 +
// 10 = 21. The result is -1 when the record is not in the index.
std::int64_t TQDBBTreeRecordIndex::GetRecNoByRecordID(std::int32_t SessionID, TQDBPageItemID RecordID,
                                                      const std::uint8_t* RecordBuffer) {
  TQDBKeyPath position;
  if (!GetIndexPosition(SessionID, RecordID, RecordBuffer, position)) return -1;
  std::int64_t recNo = position.LastItem().EntryNo + 1;
  std::int32_t pageNo = position.LastItem().PageNo;
  for (;;) {
    TQDBBTreePage leaf(Pages(), FKeyRef, SessionID, pageNo);
    // The starting leaf counts just up to the record's own entry, which recNo already includes.
    if (pageNo != position.LastItem().PageNo) recNo += leaf.EntryCount();
    pageNo = leaf.LeftPageNo();
    if (pageNo == -1) return recNo;
  }
}

// The reverse of GetRecNoByRecordID, walking the leaves from the left. With leaves of 10 and 8
// entries, record number 12 passes the first, leaves before at 10 and takes entry 12 - 10 - 1 = 1
// of the second.
TQDBPageItemID TQDBBTreeRecordIndex::GetRecordIDByRecNo(std::int32_t SessionID, std::int64_t RecNo) {
  if (RecNo < 1) throw EQDBException(OwnErrorCode::InvalidRecordNumber, "Invalid record number %d", {RecNo});
  TQDBKeyPath position;
  if (!GetFirstIndexPosition(SessionID, position))
    throw EQDBException(20074, "Cannot retrieve record from empty index");
  std::int64_t before = 0;
  for (std::int32_t pageNo = position.LastItem().PageNo; pageNo != -1;) {
    TQDBBTreePage leaf(Pages(), FKeyRef, SessionID, pageNo);
    if (RecNo <= before + leaf.EntryCount()) return RecordIDOf(leaf.GetPReference(std::int32_t(RecNo - before - 1)));
    before += leaf.EntryCount();
    pageNo = leaf.RightPageNo();
  }
  throw EQDBException(20075, "Cannot set RecNo greater than RecordCount");
}

// Compares the first IndexFieldCount key fields of two records. On an index over two fields with a
// count of 1, the keys (5, 1) and (5, 9) are equal.
int TQDBBTreeRecordIndex::CompareRecordBuffersByIndex(const std::uint8_t* Buffer1, const std::uint8_t* Buffer2,
                                                      std::int32_t IndexFieldCount) {
  TQDBKeyBuffer key1(FKeyRef.AllocFullKeyBuffer()), key2(FKeyRef.AllocFullKeyBuffer());
  FKeyRef.MakeFullKeyFromRecordBuffer(Buffer1, key1.Get());
  FKeyRef.MakeFullKeyFromRecordBuffer(Buffer2, key2.Get());
  FKeyRef.SetCompareFieldCount(IndexFieldCount);
  const int c = FKeyRef.CompareFullKeys(key1.Get(), key2.Get());
  // FKeyRef is shared with the tree searches, so the count goes back to all key parts; otherwise
  // later comparisons would look at the leading fields only.
  FKeyRef.SetCompareFieldCount(FKeyRef.PartCount());
  return c;
}

// Searches by key without a record ID, so an entry of any record with that key makes the result
// false. An index that is neither unique nor primary accepts every record, provided its tree
// exists.
bool TQDBBTreeRecordIndex::CanInsertRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer) {
  TQDBBTreePage root = Root(SessionID, 20126);
  if (!FIndexDef->Unique() && !FIndexDef->Primary()) return true;
  const TQDBRecordShortKey key(FKeyRef, RecordBuffer);
  TQDBKeyPath position;
  return !root.FindByCondition(SessionID, true, key.Get(), scEqual, position);
}

bool TQDBBTreeRecordIndex::CanUpdateRecord(std::int32_t SessionID, const std::uint8_t* OldRecordBuffer,
                                           const std::uint8_t* NewRecordBuffer) {
  // With an unchanged key the search would find the record's own entry and refuse the update, so
  // this case is settled first.
  if (CompareRecordBuffersByIndex(OldRecordBuffer, NewRecordBuffer, FKeyRef.PartCount()) == 0) return true;
  return CanInsertRecord(SessionID, NewRecordBuffer);
}

void TQDBBTreeRecordIndex::InsertRecord(TQDBCursor& Cursor) {
  // The duplicate search is skipped when the cursor's flag says that the unique keys have already
  // been searched.
  if (!Cursor.FUniqueKeysSearched) RefuseDuplicate(Cursor.SessionID(), Cursor.FCurrentRecordBuffer);
  InsertEntry(Cursor.SessionID(), Cursor.FCurrentRecordBuffer, Cursor.CurrentRecordID);
}

// Rebuilds the key from the current buffer, which must still hold the values the record was
// indexed under. An entry that cannot be found raises instead of being passed over.
void TQDBBTreeRecordIndex::DeleteRecord(TQDBCursor& Cursor) {
  const std::int32_t sessionID = Cursor.SessionID();
  const TQDBRecordShortKey key(FKeyRef, Cursor.FCurrentRecordBuffer);
  TQDBBTreePage root(Pages(), FKeyRef, sessionID, RootPageNo());
  TQDBKeyPath path;
  if (!root.DeleteLeafEntry(sessionID, key.Get(), TReference(Cursor.CurrentRecordID).Bytes, path))
    throw EQDBException(20027, "Index error: cannot delete entry. Entry not found");
}

// FEditRecordBuffer holds the record before the change and FCurrentRecordBuffer after it. Full
// keys are compared, not the short keys stored in the tree.
bool TQDBBTreeRecordIndex::UpdateMovesEntry(TQDBCursor& Cursor) {
  TQDBKeyBuffer before(FKeyRef.AllocFullKeyBuffer()), after(FKeyRef.AllocFullKeyBuffer());
  FKeyRef.MakeFullKeyFromRecordBuffer(Cursor.FEditRecordBuffer, before.Get());
  FKeyRef.MakeFullKeyFromRecordBuffer(Cursor.FCurrentRecordBuffer, after.Get());
  return FKeyRef.CompareFullKeys(before.Get(), after.Get()) != 0;
}

// Does half of the move per call: with BeforeNewRecordIsStored the old entry is taken out, without
// it the new one goes in. Both calls need the two buffers unchanged, since each decides anew
// whether the key differs.
void TQDBBTreeRecordIndex::UpdateRecord(TQDBCursor& Cursor, bool BeforeNewRecordIsStored) {
  if (!UpdateMovesEntry(Cursor)) return;
  const std::int32_t sessionID = Cursor.SessionID();
  if (!BeforeNewRecordIsStored) {
    InsertEntry(sessionID, Cursor.FCurrentRecordBuffer, Cursor.CurrentRecordID);
    return;
  }
  // Refused before the old entry goes: the new key may be another record's.
  RefuseDuplicate(sessionID, Cursor.FCurrentRecordBuffer);
  // The old entry lies under the old key, hence the edit buffer here and the current buffer for
  // the insertion.
  const TQDBRecordShortKey key(FKeyRef, Cursor.FEditRecordBuffer);
  TQDBBTreePage root(Pages(), FKeyRef, sessionID, RootPageNo());
  TQDBKeyPath path;
  if (!root.DeleteLeafEntry(sessionID, key.Get(), TReference(Cursor.CurrentRecordID).Bytes, path))
    throw EQDBException(20250, "Index error: cannot delete entry. Entry not found");
}

// Counts node entries, a short key plus a child reference, and rounds down. With 4000 data bytes,
// a 16-byte key and a 4-byte reference this gives 200.
std::int32_t TQDBBTreeRecordIndex::GetMaxEntriesPerPage() {
  return Pages().PageDataSize() / (FKeyRef.ShortKeySize() + TQDBBTreePage::kNodeReferenceSize);
}

// Walks down from the current root by the entry numbers of the path and ignores its stored page
// numbers. A path with entries 2 and 5 goes to child 2 of the root and reads entry 5 there. An
// empty path leaves RecordID unchanged.
void TQDBBTreeRecordIndex::GetRecordIDByIndexPosition(std::int32_t SessionID, const TQDBIndexPosition& IndexPos,
                                                      TQDBPageItemID& RecordID) {
  const auto& position = dynamic_cast<const TQDBKeyPath&>(IndexPos);
  std::int32_t pageNo = RootPageNo();
  for (std::int32_t level = 0; level < position.Count; ++level) {
    TQDBBTreePage page(Pages(), FKeyRef, SessionID, pageNo);
    const std::int32_t entryNo = position.Item(level).EntryNo;
    // The page may hold fewer entries than when the path was made, so each number is checked
    // before it is used.
    if (entryNo < 0 || entryNo >= page.EntryCount()) throw EQDBException(20068, "Index error: invalid position");
    if (level + 1 == position.Count)
      RecordID = RecordIDOf(page.GetPReference(entryNo));
    else
      pageNo = page.ChildPageNo(entryNo);
  }
}

}  // namespace qdb
