/*
 * Keeps a whole index as one sorted array serialised on its root page. Lookups read the array out
 * of the page cache under the caller's session number and work on the copy; changes write the
 * complete array back. Navigation turns a record ID or an old key into an entry number and then
 * fetches the row from the table, so the record bytes inside an entry serve only for comparing.
 * The index definition must hold the root page number before entries are read or written, and
 * CreateIndex sets it.
 */
#pragma once
// PagedIndex: an index for the tests whose sorted entries (record ID and the whole
// record, ordered by the index columns and then by record ID) lie on one page of the
// index manager's page cache. Every change counts as a call of the fault plan. It is
// filled through a local cursor from the registered factory, as the B-tree index is.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/values/QDBCompareValues.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/componentservices/QDBLocalCursorFactory.h"
#include "engine/storage/file/QDBPageType.h"
#include "engine/storage/tables/QDBBaseIndexManager.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/tables/QDBTableData.h"
#include "tests/engine/storage/tables/doubles/FaultPlan.h"

namespace qdb::test {

struct IndexEntry {
  TQDBPageItemID RecordID;
  std::vector<std::uint8_t> Record;
};

// A position in a PagedIndex: the entry's number.
class PagedIndexPosition : public TQDBIndexPosition {
public:
  // The entry number serves directly as the bitmap record number, so it counts from 0, whereas
  // GetRecNoByRecordID counts from 1.
  std::int64_t GetBitmapRecNoByIndexPosition(std::int32_t) const override { return EntryNo; }
  void FillItemsByBitmapRecNo(std::int64_t RecordNo, std::int32_t) override {
    EntryNo = static_cast<std::int32_t>(RecordNo);
  }

  // -1 stands for no entry, the same value Find returns for an absent record ID.
  std::int32_t EntryNo = -1;
};

// Keeps no entries in memory between calls, so its content follows the session's pages in the
// cache. The fault plan is held by reference and must outlive the index.
class PagedIndex : public TQDBIndex {
public:
  PagedIndex(TQDBBaseIndexManager& Manager, FaultPlan& Faults) : TQDBIndex(Manager), FFaults(Faults) {}

  // A build counts as one call of the fault plan.
  void CreateIndex(TQDBCursor& Cursor, TQDBIndexDef& aIndexDef) override {
    // Counted before a page is added, so a planned fault leaves no root page behind.
    FFaults.Step();
    TQDBIndex::CreateIndex(Cursor, aIndexDef);
    TQDBPageGuard guard(Pages());
    TQDBPage* root = guard.AddPage(Cursor.SessionID(), ptTableIndex);
    // Both the caller's definition and FIndexDef receive the number, because Write, reached
    // through Fill below, looks the root page up in FIndexDef.
    aIndexDef.SetRootPageNo(root->PageNo());
    FIndexDef->SetRootPageNo(root->PageNo());
    guard.PutPage(root);
    Fill(Cursor);
  }
  void DropIndex(std::int32_t SessionID) override { Pages().RemovePage(SessionID, FIndexDef->RootPageNo()); }
  // An empty list is written as a count of 0; the root page stays, so its number remains valid for
  // later inserts.
  void EmptyIndex(std::int32_t SessionID) override { Write(SessionID, {}); }
  // Fill replaces the old entries as a whole and needs the root page to exist already.
  void RebuildTemporaryIndex(TQDBCursor& Cursor) override { Fill(Cursor); }

  void GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& Info, TQDBIndexPositionCache*,
                       std::int32_t) override {
    const std::vector<IndexEntry> entries = Read(SessionID);
    const auto count = static_cast<std::int32_t>(entries.size());
    std::int32_t at = Find(entries, Info.RecordID);
    // The position flags win over the record ID. With 3 entries, a next gives 0 from before the
    // first, 3 from after the last, which Deliver reports as grrEOF, and 2 from entry 1.
    if (Info.GetRecordMode == grmNext) at = Info.FirstPosition ? 0 : Info.LastPosition ? count : at + 1;
    // The mirror case: with 3 entries, a prior gives 2 from after the last and -1 from before the
    // first, which Deliver reports as grrBOF.
    if (Info.GetRecordMode == grmPrior) at = Info.LastPosition ? count - 1 : Info.FirstPosition ? -1 : at - 1;
    Deliver(SessionID, entries, at, Info);
  }
  // The current record is gone: the step starts from the first entry past its old key.
  void GetClosestRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& Info, TQDBIndexPositionCache*,
                              std::int32_t) override {
    const std::vector<IndexEntry> entries = Read(SessionID);
    const auto count = static_cast<std::int32_t>(entries.size());
    std::int32_t after = 0;
    // Compares keys only, without record IDs, so Info.RecordBuffer must still hold the old record.
    // With keys 10, 20, 20, 30 and an old key of 20, after becomes 3: a next delivers 30 and a
    // prior delivers the second 20.
    while (after < count && CompareRecordBuffersByIndex(entries[after].Record.data(), Info.RecordBuffer,
                                                        FIndexDef->ColumnCount()) <= 0)
      ++after;
    Deliver(SessionID, entries, Info.GetRecordMode == grmPrior ? after - 1 : after, Info);
  }
  std::unique_ptr<TQDBIndexPosition> CreateIndexPosition() override { return std::make_unique<PagedIndexPosition>(); }
  bool GetIndexPosition(std::int32_t SessionID, TQDBPageItemID RecordID, const std::uint8_t*,
                        TQDBIndexPosition& IndexPosition) override {
    auto& position = static_cast<PagedIndexPosition&>(IndexPosition);
    // The number holds only until the index changes; an insert or delete in front of the entry
    // shifts it, and positions already handed out are not adjusted.
    position.EntryNo = Find(Read(SessionID), RecordID);
    return position.EntryNo >= 0;
  }
  int CompareRecordPositionsInIndex(const TQDBIndexPosition& Position1, const TQDBIndexPosition& Position2) override {
    return static_cast<const PagedIndexPosition&>(Position1).EntryNo -
           static_cast<const PagedIndexPosition&>(Position2).EntryNo;
  }
  std::int64_t GetRecNoByRecordID(std::int32_t SessionID, TQDBPageItemID RecordID, const std::uint8_t*) override {
    // An absent ID gives 0, since Find returns -1 for it.
    return Find(Read(SessionID), RecordID) + 1;
  }
  TQDBPageItemID GetRecordIDByRecNo(std::int32_t SessionID, std::int64_t RecNo) override {
    // The inverse of GetRecNoByRecordID: number 1 is entry 0. A number outside 1 to the entry
    // count makes at() throw std::out_of_range.
    return Read(SessionID).at(RecNo - 1).RecordID;
  }
  void ApplyDistinctToRecordBitmap(std::int32_t, TQDBRecordBitmap&, std::int32_t) override { NotUsed(); }
  std::unique_ptr<TQDBIndexSearchInfo> CreateSearchInfo() override { return nullptr; }
  bool FindRecord(std::int32_t, bool, bool, const TQDBScanSearchCondition*, const TQDBScanSearchCondition*,
                  std::uint8_t*, TQDBPageItemID&, TQDBIndexSearchInfo&) override {
    NotUsed();
  }
  // Goes through the columns in index order and lets the first difference decide. An
  // IndexFieldCount below the column count compares just the leading part of the key.
  int CompareRecordBuffersByIndex(const std::uint8_t* Buffer1, const std::uint8_t* Buffer2,
                                  std::int32_t IndexFieldCount) override {
    const TQDBFieldDefs& fields = Table().FieldDefs();
    for (std::int32_t c = 0; c < IndexFieldCount; ++c) {
      const TQDBIndexColumn& column = FIndexDef->GetColumn(c);
      const std::int32_t fieldNo = fields.GetDefNumberByName(column.FieldName);
      const TQDBFieldDef& field = fields.GetFieldDef(fieldNo);
      // The view points into the record buffer without copying the value, and takes the null flag
      // from the record's null bits.
      const auto view = [&](const std::uint8_t* Record) {
        return TQDBValueView{Record + field.MemoryOffset(), field.MemoryDataSize(), field.BaseFieldType(),
                             IsFieldNull(Record, fieldNo)};
      };
      const int order = CompareValuesOrder(view(Buffer1), view(Buffer2), -1, column.CaseInsensitive);
      // A descending column flips the sign: 5 against 3 compares as greater, becomes less, and so
      // 5 sorts first.
      if (order != 0) return column.Descending ? -order : order;
    }
    return 0;
  }
  int CompareConditions(const TQDBScanSearchCondition&, const TQDBScanSearchCondition&) override { NotUsed(); }
  std::int64_t GetApproxRangeRecordCount(std::int32_t, std::int64_t, const TQDBScanSearchCondition&,
                                         const TQDBScanSearchCondition*) override {
    NotUsed();
  }
  bool CanInsertRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer) override {
    return !FIndexDef->Unique() || CountKey(SessionID, RecordBuffer) == 0;
  }
  bool CanUpdateRecord(std::int32_t SessionID, const std::uint8_t* OldRecordBuffer,
                       const std::uint8_t* NewRecordBuffer) override {
    if (!FIndexDef->Unique()) return true;
    const bool sameKey = CompareRecordBuffersByIndex(OldRecordBuffer, NewRecordBuffer, FIndexDef->ColumnCount()) == 0;
    // Counts on the old entry still being in the index. With an unchanged key that entry is itself
    // one match, so one is allowed; with a changed key none is. Changing A to B is refused if a B
    // exists, while A to A passes with a count of 1.
    return CountKey(SessionID, NewRecordBuffer) <= (sameKey ? 1 : 0);
  }
  void InsertRecord(TQDBCursor& Cursor) override {
    // Comes before the page is read or written, so a planned fault leaves the entries as they
    // were.
    FFaults.Step();
    std::vector<IndexEntry> entries = Read(Cursor.SessionID());
    IndexEntry entry{Cursor.CurrentRecordID, Record(Cursor.FCurrentRecordBuffer)};
    // The stored entries are already sorted, so finding the one place is enough and no new sort is
    // needed.
    const auto at = std::upper_bound(entries.begin(), entries.end(), entry,
                                     [this](const IndexEntry& a, const IndexEntry& b) { return Less(a, b); });
    entries.insert(at, std::move(entry));
    Write(Cursor.SessionID(), entries);
  }
  void DeleteRecord(TQDBCursor& Cursor) override {
    FFaults.Step();
    std::vector<IndexEntry> entries = Read(Cursor.SessionID());
    // Matches by record ID alone, so the outcome does not depend on what the cursor's record
    // buffer holds. If the ID is absent, the same entries are written back.
    std::erase_if(entries, [&](const IndexEntry& e) { return e.RecordID == Cursor.CurrentRecordID; });
    Write(Cursor.SessionID(), entries);
  }
  // Before: the old entry goes; after: the new one comes.
  void UpdateRecord(TQDBCursor& Cursor, bool BeforeNewRecordIsStored) override {
    // The second phase inserts from the cursor's buffer, which must hold the new record by then.
    // Each phase is a call of its own in the fault plan, so one update counts as two.
    if (!BeforeNewRecordIsStored) return InsertRecord(Cursor);
    DeleteRecord(Cursor);
  }
  std::int32_t GetMaxEntriesPerPage() override { return 1; }
  void GetRecordIDByIndexPosition(std::int32_t SessionID, const TQDBIndexPosition& IndexPos,
                                  TQDBPageItemID& RecordID) override {
    RecordID = Read(SessionID).at(static_cast<const PagedIndexPosition&>(IndexPos).EntryNo).RecordID;
  }

  // The entries as the session sees them.
  std::vector<IndexEntry> Read(std::int32_t SessionID) {
    TQDBPageGuard guard(Pages());
    const std::uint8_t* data = guard.GetPage(SessionID, FIndexDef->RootPageNo(), ptTableIndex, true)->PageData();
    // The page starts with a 4-byte entry count. Each entry follows as a 4-byte page number, a
    // 2-byte item number and the record, so with 50-byte records entry 2 starts at 4 + 2 * 56 =
    // 116. Write must keep to the same layout.
    std::vector<IndexEntry> entries(GetLittleEndian<std::int32_t>(data));
    const std::int32_t recordSize = RecordSize();
    const std::uint8_t* at = data + 4;
    for (IndexEntry& entry : entries) {
      entry.RecordID = {GetLittleEndian<std::int32_t>(at), GetLittleEndian<std::uint16_t>(at + 4)};
      // Copied out, because the entries are used after the guard has let go of the page.
      entry.Record.assign(at + 6, at + 6 + recordSize);
      at += 6 + recordSize;
    }
    return entries;
  }
  // The record ID breaks ties, so equal keys in a non-unique index have one fixed order and a
  // repeated Fill puts them in the same sequence.
  bool Less(const IndexEntry& A, const IndexEntry& B) {
    const int order = CompareRecordBuffersByIndex(A.Record.data(), B.Record.data(), FIndexDef->ColumnCount());
    if (order != 0) return order < 0;
    return A.RecordID.PageNo != B.RecordID.PageNo ? A.RecordID.PageNo < B.RecordID.PageNo
                                                  : A.RecordID.ItemNo < B.RecordID.ItemNo;
  }

private:
  // Being noreturn lets the overrides with a result type end in this call without a return
  // statement.
  [[noreturn]] static void NotUsed() { throw EQDBException(99002, "Not used by the tests"); }

  TQDBTableData& Table() const { return IndexManager().TableData(); }
  TQDBPageManager& Pages() const { return *IndexManager().GetPageManager(*this); }
  // Entries store no length of their own, so Read and Write must both work with this size.
  std::int32_t RecordSize() const { return Table().FieldDefs().GetMemoryRecordBufferSize(); }
  std::vector<std::uint8_t> Record(const std::uint8_t* Buffer) const {
    return std::vector<std::uint8_t>(Buffer, Buffer + RecordSize());
  }
  // Searches one by one, because the entries are ordered by key and not by record ID.
  static std::int32_t Find(const std::vector<IndexEntry>& Entries, TQDBPageItemID RecordID) {
    for (std::size_t i = 0; i < Entries.size(); ++i)
      if (Entries[i].RecordID == RecordID) return static_cast<std::int32_t>(i);
    return -1;
  }
  std::int32_t CountKey(std::int32_t SessionID, const std::uint8_t* RecordBuffer) {
    std::int32_t count = 0;
    for (const IndexEntry& entry : Read(SessionID))
      if (CompareRecordBuffersByIndex(entry.Record.data(), RecordBuffer, FIndexDef->ColumnCount()) == 0) ++count;
    return count;
  }
  void Deliver(std::int32_t SessionID, const std::vector<IndexEntry>& Entries, std::int32_t At,
               TQDBNavigationInfo& Info) {
    // Leaves the record ID and the position flags untouched, so the caller keeps its place when a
    // step runs off either end.
    if (At < 0 || At >= static_cast<std::int32_t>(Entries.size())) {
      Info.GetRecordResult = Info.GetRecordMode == grmPrior ? grrBOF : grrEOF;
      return;
    }
    Info.RecordID = Entries[At].RecordID;
    // The row comes from the table and not from the entry's copy; a failed read gives grrError
    // with the entry's record ID already set.
    Info.GetRecordResult = Table().ReadRecord(SessionID, Info.RecordID, Info.RecordBuffer) ? grrOK : grrError;
    Info.FirstPosition = false;
    Info.LastPosition = false;
  }
  void Write(std::int32_t SessionID, const std::vector<IndexEntry>& Entries) {
    const std::int32_t recordSize = RecordSize();
    {
      // The inner block ends the guard's life before ApplyChanges is called below.
      TQDBPageGuard guard(Pages());
      TQDBPage* page = guard.GetPage(SessionID, FIndexDef->RootPageNo(), ptTableIndex, true);
      // Checked before the first byte is written, so an overflow leaves the old entries intact.
      // Ten entries with 50-byte records need 4 + 10 * 56 = 564 bytes.
      if (4 + Entries.size() * (6 + recordSize) > static_cast<std::size_t>(page->PageDataSize()))
        throw EQDBException(99003, "The test index is full");
      std::uint8_t* at = page->PageData();
      PutLittleEndian(at, static_cast<std::int32_t>(Entries.size()));
      at += 4;
      for (const IndexEntry& entry : Entries) {
        PutLittleEndian(at, entry.RecordID.PageNo);
        PutLittleEndian(at + 4, entry.RecordID.ItemNo);
        std::memcpy(at + 6, entry.Record.data(), recordSize);
        at += 6 + recordSize;
      }
      page->SetIsDirty(true);
    }
    // A temporary index belongs to no transaction: its pages are kept at once.
    if (FIndexDef->Temporary()) Pages().ApplyChanges(SessionID);
  }
  // Every record of the table, read through a local cursor of the index's session.
  void Fill(TQDBCursor& Cursor) {
    const std::int32_t sessionID = Cursor.SessionID();
    std::vector<IndexEntry> entries;
    // A separate cursor keeps the caller's position and record buffer undisturbed during the scan.
    std::unique_ptr<TQDBCursor> reader = LocalCursorFactory()->CreateLocalCursor(*Cursor.FSession, Table().TableName());
    reader->OpenTableByFieldDefs(reader->FFieldDefs, reader->FIndexDefs, reader->FConstraintDefs);
    while (reader->GetRecordBuffer(grmNext) == grrOK)
      entries.push_back({reader->CurrentRecordID, Record(reader->FCurrentRecordBuffer)});
    reader->CloseTable();
    // The scan delivers table order, so the entries are sorted once here and written in one go,
    // replacing whatever the page held.
    std::sort(entries.begin(), entries.end(), [this](const IndexEntry& a, const IndexEntry& b) { return Less(a, b); });
    Write(sessionID, entries);
  }

  FaultPlan& FFaults;
};

// Hands the same fault plan to each index it makes, so their changes share one running count. The
// plan must outlive the factory and its indexes.
class PagedIndexFactory : public TQDBIndexFactory {
public:
  explicit PagedIndexFactory(FaultPlan& Faults) : FFaults(Faults) {}
  std::unique_ptr<TQDBIndex> CreateIndexObject(TQDBBaseIndexManager& Manager) override {
    return std::make_unique<PagedIndex>(Manager, FFaults);
  }

private:
  FaultPlan& FFaults;
};

}  // namespace qdb::test
