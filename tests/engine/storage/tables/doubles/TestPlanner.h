/*
 * Finds records by stepping through the table one at a time and testing each against the cursor's
 * view in code. NavigateRecord moves the cursor itself and loads its current buffer, while Matches
 * scans with a separate buffer and position, so bitmap builds and searches leave the cursor's
 * current record and position flags alone. Both share Step for the movement and IsVisible for the
 * test, and carry their position in a TQDBNavigationInfo filled from the cursor.
 */
#pragma once
// The search planner's double: navigation in physical order or in the order of the
// cursor's index, each step passing only the records the cursor's view shows (range,
// filter expressions, record filter); searches scan the whole view in order.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/storage/expressions/QDBBaseExpression.h"
#include "tests/engine/storage/expressions/TextlessExpression.h"
#include "engine/storage/search/QDBRecordBitmap.h"
#include "engine/storage/search/QDBScanSearchCondition.h"
#include "engine/storage/search/QDBSearchPlanner.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb::test {

// An expression that tests a record buffer with a predicate.
class TestExpression : public TextlessExpression {
public:
  explicit TestExpression(std::function<bool(const std::uint8_t*)> Predicate) : FPredicate(std::move(Predicate)) {}

  bool ParseForDefaultValueExpression(const std::string&) override { return false; }
  TQDBVariant* GetValue(bool) override { return nullptr; }
  // AssignCursorBuffer has to come first: the predicate receives the pointer assigned last, which
  // is null at the start.
  bool GetResult() override { return FPredicate(FBuffer); }
  void AssignCursor(TQDBCursor* Cursor, TQDBAO*, TQDBCursor*) override { AssignedCursor = Cursor; }
  // Keeps the pointer and copies nothing, so the buffer must stay alive until GetResult has run.
  void AssignCursorBuffer(std::uint8_t* Buffer, bool) override { FBuffer = Buffer; }
  bool IsEmpty() override { return false; }
  // Offers no index conditions, so the expression can be evaluated only record by record through
  // GetResult.
  void CreateIndexScanConditions(TQDBIndexDefs&, TQDBScanSearchConditionArray&, std::int32_t) override {}
  bool ExtendMultiFieldIndexCondition(TQDBScanSearchCondition&, TQDBIndexDef&) override { return false; }
  void RemoveExtractedNodes(TQDBScanSearchConditionArray&, std::int32_t, std::int32_t) override {}
  void AddNode(TQDBExprNode*) override {}

  TQDBCursor* AssignedCursor = nullptr;

private:
  std::function<bool(const std::uint8_t*)> FPredicate;
  std::uint8_t* FBuffer = nullptr;
};

class TestPlanner : public TQDBSearchPlanner {
public:
  explicit TestPlanner(TQDBTableData& Table) : FTable(Table) {}

  TQDBGetRecordResult NavigateRecord(TQDBCursor& Cursor, TQDBGetRecordMode Mode, bool) override {
    TQDBNavigationInfo info = InfoOf(Cursor, Mode, Cursor.FCurrentRecordBuffer);
    Step(Cursor, info);
    // With Rating values 1, 4, 2 and a filter for at most 2, a next from the first record lands on
    // 4, finds it hidden, steps again and returns the record with 2. The test reads the cursor's
    // current buffer, which is where Step loads each record. A grmCurrent request never moves on,
    // even if the view hides the record.
    while (info.GetRecordResult == grrOK && Mode != grmCurrent && !IsRecordVisibleToCursor(Cursor)) {
      // Set again for each step, so the walk keeps its direction whatever the previous step left
      // in the structure.
      info.GetRecordMode = Mode;
      Step(Cursor, info);
    }
    // Only a found record changes CurrentRecordID. Running off an end keeps the old ID and sets
    // the flag for that end, and grrError leaves both the ID and the flags alone.
    if (info.GetRecordResult == grrOK) {
      Cursor.CurrentRecordID = info.RecordID;
      Cursor.FirstPosition = false;
      Cursor.LastPosition = false;
    } else if (info.GetRecordResult != grrError) {
      Cursor.FirstPosition = info.GetRecordResult == grrBOF;
      Cursor.LastPosition = info.GetRecordResult == grrEOF;
    }
    return info.GetRecordResult;
  }
  void RefreshRecordBitmap(TQDBCursor& Cursor) override {
    TQDBRecordBitmap* bitmap = Cursor.FRecordBitmap.get();
    // A build is needed only for a restricted view whose bitmap is inactive or outdated; an
    // unrestricted view does without one.
    if (bitmap == nullptr || !Cursor.IsViewRestricted() || (bitmap->Active() && !bitmap->Outdated())) return;
    ++Builds;
    bitmap->Clear();
    bitmap->StampTableState();
    for (const TQDBPageItemID record : Matches(Cursor, nullptr, nullptr)) bitmap->ShowRecord(record);
    // Activated after the scan, so the bitmap is not marked active while it is still being filled.
    bitmap->SetActive(true);
  }
  bool FindMatchingRecord(TQDBCursor& Cursor, TQDBBaseExpression* Expression, TQDBScanSearchCondition* KeyCondition,
                          bool, bool, TQDBPageItemID& RecordID, TQDBRecordBitmap*, bool) override {
    // The first match in the cursor's order wins. Without a match RecordID keeps its old value,
    // and the unnamed arguments have no influence on the result.
    const std::vector<TQDBPageItemID> found = Matches(Cursor, Expression, KeyCondition);
    if (found.empty()) return false;
    RecordID = found.front();
    return true;
  }
  bool GetIndexPositionByRecordID(std::int32_t SessionID, std::int32_t IndexID, TQDBIndexPosition& IndexPos,
                                  TQDBPageItemID RecordID) override {
    return FTable.IndexManager()->OpenIndex(IndexID).GetIndexPosition(SessionID, RecordID, nullptr, IndexPos);
  }
  void IndexPositionToRecordID(std::int32_t SessionID, std::int32_t IndexID, TQDBPageItemID& RecordID,
                               TQDBIndexPosition& IndexPos) override {
    FTable.IndexManager()->OpenIndex(IndexID).GetRecordIDByIndexPosition(SessionID, IndexPos, RecordID);
  }
  bool IsRecordVisibleToCursor(TQDBCursor& Cursor) override {
    return IsVisible(Cursor, Cursor.FCurrentRecordBuffer);
  }

  // Counts real rebuilds, not calls, so a test can tell whether a bitmap was reused.
  int Builds = 0;

private:
  TQDBNavigationInfo InfoOf(const TQDBCursor& Cursor, TQDBGetRecordMode Mode, std::uint8_t* Buffer) const {
    TQDBNavigationInfo info;
    info.GetRecordMode = Mode;
    info.IndexID = Cursor.FIndexID;
    info.RecordID = Cursor.CurrentRecordID;
    info.RecordBuffer = Buffer;
    info.FirstPosition = Cursor.FirstPosition;
    info.LastPosition = Cursor.LastPosition;
    return info;
  }
  void Step(TQDBCursor& Cursor, TQDBNavigationInfo& Info) {
    // An index ID of -1 means physical order. Any other ID goes through the index, which is also
    // given the cursor's position cache and the table state.
    if (Info.IndexID == -1)
      FTable.RecordManager()->GetRecordBuffer(Cursor.SessionID(), Info);
    else
      FTable.IndexManager()->GetRecordBuffer(Cursor.SessionID(), Info, &Cursor.FIndexPositionCache,
                                             FTable.RecordManager()->FTableState);
  }
  bool InRange(TQDBCursor& Cursor, const std::uint8_t* Record) {
    if (!Cursor.IsRangeApplied()) return true;
    TQDBIndex& index = FTable.IndexManager()->OpenIndex(Cursor.FIndexID);
    if (Cursor.FRangeStartBuffer != nullptr) {
      const int order = index.CompareRecordBuffersByIndex(Record, Cursor.FRangeStartBuffer,
                                                          Cursor.FRangeStartKeyFieldCount);
      // Take an ascending index on Rating with start 1 exclusive and end 3 inclusive. Rating 1
      // compares as 0 and is rejected here, 2 and 3 pass both tests, and 4 compares above the end
      // and is rejected below. A null buffer leaves its side open.
      if (Cursor.FRangeStartExclusive ? order <= 0 : order < 0) return false;
    }
    if (Cursor.FRangeEndBuffer != nullptr) {
      const int order = index.CompareRecordBuffersByIndex(Record, Cursor.FRangeEndBuffer, Cursor.FRangeEndKeyFieldCount);
      if (Cursor.FRangeEndExclusive ? order >= 0 : order > 0) return false;
    }
    return true;
  }
  bool IsVisible(TQDBCursor& Cursor, std::uint8_t* Record) {
    if (!InRange(Cursor, Record)) return false;
    for (TQDBBaseExpression* filter : {Cursor.FFilterExpression, Cursor.FSQLFilterExpression})
      if (filter != nullptr) {
        // An expression like TestExpression still holds this pointer afterwards, and in a scan it
        // points into a block that Matches frees on return. Each evaluation therefore assigns its
        // buffer anew.
        filter->AssignCursorBuffer(Record, false);
        if (!filter->GetResult()) return false;
      }
    // The record callback runs last, on records that already passed the range and both
    // expressions; without a callback they are visible.
    return Cursor.FilterRecord == nullptr || Cursor.FilterRecord(Record, Cursor.Dataset);
  }
  bool MatchesKey(const std::uint8_t* Record, const TQDBScanSearchCondition& Key) {
    // Compares by the index named in the key, which need not be the cursor's own. Only the first
    // KeyFieldCount columns count, so a key may cover just the leading part of the index.
    const int order = FTable.IndexManager()->OpenIndex(Key.IndexID).CompareRecordBuffersByIndex(
        Record, Key.KeyRecordBuffer, Key.KeyFieldCount);
    return OrderHolds(order, Key.Condition);
  }
  // Every record of the cursor's view that also matches Expression and Key, in the
  // cursor's order.
  std::vector<TQDBPageItemID> Matches(TQDBCursor& Cursor, TQDBBaseExpression* Expression,
                                      TQDBScanSearchCondition* Key) {
    TQDBMemoryBlock record(FTable.GetMemoryRecordSize());
    TQDBNavigationInfo info = InfoOf(Cursor, grmNext, record.Data());
    // Overrides the position copied from the cursor, so the scan starts before the first record
    // wherever the cursor stands.
    info.FirstPosition = true;
    info.LastPosition = false;
    std::vector<TQDBPageItemID> found;
    for (Step(Cursor, info); info.GetRecordResult == grrOK; Step(Cursor, info)) {
      // Placed before the tests, because a continue goes straight to the next Step, which needs
      // the mode set.
      info.GetRecordMode = grmNext;
      if (!IsVisible(Cursor, record.Data())) continue;
      if (Expression != nullptr) {
        Expression->AssignCursorBuffer(record.Data(), false);
        if (!Expression->GetResult()) continue;
      }
      if (Key != nullptr && !MatchesKey(record.Data(), *Key)) continue;
      found.push_back(info.RecordID);
    }
    return found;
  }

  // A plain reference, so the table must outlive its planner.
  TQDBTableData& FTable;
};

}  // namespace qdb::test
