// The record change protocol of the table object, and how a change that fails
// part-way is taken back.
#include <array>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

// One record change of a cursor and how to take it back if it fails: by throwing the
// session's pages away (when they hold nothing but this change and the store keeps its
// own copy), or by undoing the steps done so far in reverse order.
class TQDBTableData::TRecordChange {
public:
  enum TStep : std::uint8_t { stRecordAdded, stEntriesAdded, stOldEntriesRemoved, stRecordUpdated, stNewEntriesAdded,
                              stEntriesRemoved };

  TRecordChange(TQDBTableData& Table, TQDBCursor& Cursor)
      : FTable(Table),
        FCursor(Cursor),
        FSessionID(Cursor.SessionID()),
        FByCancel(!Cursor.InTransaction() && !Cursor.FBatchUpdate && Table.FPageManager != nullptr &&
                  Table.CachedPagesOwnTheirBuffers()),
        FRecordID(Cursor.CurrentRecordID),
        FFirstPosition(Cursor.FirstPosition),
        FLastPosition(Cursor.LastPosition) {
    if (FByCancel && Table.FIndexManager) FIndexStates = Table.FIndexManager->SaveIndexStates();
  }

  void Done(TStep Step) {
    if (!FByCancel) FSteps[FStepCount++] = Step;
  }
  // The record is gone from the store: its index entries cannot be put back in place.
  void RecordRemoved() { FStepCount = 0; }

  // Takes the change back and puts the cursor where it stood. The error that ended the
  // change is the one reported, so a failure here is swallowed; a temporary index left
  // behind is rebuilt on its next synchronisation, as its table state no longer matches.
  void TakeBack() noexcept {
    FCursor.DisableRecordBitmap();
    UndoChanges();
    FCursor.CurrentRecordID = FRecordID;
    FCursor.FirstPosition = FFirstPosition;
    FCursor.LastPosition = FLastPosition;
  }

private:
  void UndoChanges() noexcept {
    if (FByCancel) {
      try {
        FTable.CancelChanges(FSessionID, false);
        FTable.ReloadCounters(FSessionID);
        if (FTable.FIndexManager) {
          FTable.FIndexManager->RestoreIndexStatesAfterCancel(FIndexStates);
          bool changed = false;
          FTable.FIndexManager->SynchronizeTemporaryIndexes(FCursor, changed);
        }
      } catch (...) {
      }
      return;
    }
    while (FStepCount > 0) try {
        Undo(FSteps[--FStepCount]);
      } catch (...) {
      }
  }

  void Undo(TStep Step) {
    TQDBBaseIndexManager* indexes = FTable.FIndexManager.get();
    switch (Step) {
      case stRecordAdded:
        FTable.FRecordManager->TakeBackAddedRecord(FSessionID, FCursor.CurrentRecordID);
        break;
      case stEntriesAdded:
        indexes->RemoveEntries(FCursor);
        break;
      case stNewEntriesAdded:
        indexes->UndoUpdateRecord(FCursor, false);
        break;
      case stOldEntriesRemoved:
        indexes->UndoUpdateRecord(FCursor, true);
        break;
      case stRecordUpdated:
        FTable.FRecordManager->UpdateRecord(FSessionID, FCursor.FEditRecordBuffer, FCursor.CurrentRecordID);
        break;
      case stEntriesRemoved:
        indexes->RestoreEntries(FCursor);
        break;
    }
  }

  TQDBTableData& FTable;
  TQDBCursor& FCursor;
  const std::int32_t FSessionID;
  const bool FByCancel;
  const TQDBPageItemID FRecordID;
  const bool FFirstPosition;
  const bool FLastPosition;
  std::vector<TQDBBaseIndexManager::TIndexState> FIndexStates;
  std::array<TStep, 3> FSteps{};
  std::size_t FStepCount = 0;
};

namespace {

void CheckRecordChange(const TQDBBaseRecordManager* RecordManager, const std::uint8_t* RecordBuffer,
                       std::int32_t NoRecordManager, std::int32_t NoRecordBuffer) {
  if (RecordManager == nullptr) throw EQDBException(NoRecordManager, "Nil pointer occured");
  if (RecordBuffer == nullptr) throw EQDBException(NoRecordBuffer, "Nil pointer occured");
}

// Points the cursor's current buffer at another buffer for a scope.
class TCurrentBufferSwap {
public:
  TCurrentBufferSwap(TQDBCursor& Cursor, std::uint8_t* Buffer)
      : FCursor(Cursor), FOwn(std::exchange(Cursor.FCurrentRecordBuffer, Buffer)) {}
  TCurrentBufferSwap(const TCurrentBufferSwap&) = delete;
  TCurrentBufferSwap& operator=(const TCurrentBufferSwap&) = delete;
  ~TCurrentBufferSwap() { FCursor.FCurrentRecordBuffer = FOwn; }

private:
  TQDBCursor& FCursor;
  std::uint8_t* FOwn;
};

}  // namespace

template <class Steps>
bool TQDBTableData::RunRecordChange(TQDBCursor& Cursor, TNilCodes Codes, Steps steps) {
  TQDBDatabaseLock lock(FDatabaseData);
  CheckRecordChange(FRecordManager.get(), Cursor.FCurrentRecordBuffer, Codes.NoRecordManager, Codes.NoRecordBuffer);
  TRecordChange change(*this, Cursor);
  try {
    if (!steps(change)) {
      change.TakeBack();
      return false;
    }
    ApplyChanges(Cursor.SessionID(), Cursor.InTransaction() || Cursor.FBatchUpdate);
    return true;
  } catch (...) {
    change.TakeBack();
    throw;
  }
}

bool TQDBTableData::StoreNewRecord(TQDBCursor& Cursor, TNilCodes Codes) {
  return RunRecordChange(Cursor, Codes, [&](TRecordChange& change) {
    BeforeStoreRecord(Cursor);
    if (!FRecordManager->AddRecord(Cursor.SessionID(), Cursor.FCurrentRecordBuffer, Cursor.CurrentRecordID))
      return false;
    change.Done(TRecordChange::stRecordAdded);
    UpdateBitmapForRecord(Cursor);
    if (FIndexManager) {
      FIndexManager->InsertRecord(Cursor);
      change.Done(TRecordChange::stEntriesAdded);
    }
    AfterIndexesChanged(Cursor);
    Cursor.FirstPosition = false;
    Cursor.LastPosition = false;
    return true;
  });
}

bool TQDBTableData::StoreChangedRecord(TQDBCursor& Cursor, TNilCodes Codes) {
  return RunRecordChange(Cursor, Codes, [&](TRecordChange& change) {
    if (FIndexManager) {
      FIndexManager->UpdateRecord(Cursor, true);
      change.Done(TRecordChange::stOldEntriesRemoved);
    }
    BeforeStoreRecord(Cursor);
    // A refused record keeps its old index entries: taking the change back puts them
    // back, rather than adding keys that no stored record has.
    if (!FRecordManager->UpdateRecord(Cursor.SessionID(), Cursor.FCurrentRecordBuffer, Cursor.CurrentRecordID))
      return false;
    change.Done(TRecordChange::stRecordUpdated);
    if (FIndexManager) {
      FIndexManager->UpdateRecord(Cursor, false);
      change.Done(TRecordChange::stNewEntriesAdded);
    }
    UpdateBitmapForRecord(Cursor);
    AfterIndexesChanged(Cursor);
    return true;
  });
}

bool TQDBTableData::RemoveRecord(TQDBCursor& Cursor, TNilCodes Codes) {
  TQDBDatabaseLock lock(FDatabaseData);
  CheckRecordChange(FRecordManager.get(), Cursor.FCurrentRecordBuffer, Codes.NoRecordManager, Codes.NoRecordBuffer);
  TQDBPageItemID neighbour;
  const bool hasNeighbour = FindDeleteNeighbour(Cursor, neighbour);
  ClearBLOBFieldsInRecordBuffer(Cursor.FCurrentRecordBuffer);
  TQDBRecordBitmap* bitmap = Cursor.FRecordBitmap && Cursor.FRecordBitmap->Active() ? Cursor.FRecordBitmap.get()
                                                                                     : nullptr;
  const bool bitmapWasCurrent = bitmap != nullptr && !bitmap->Outdated();
  return RunRecordChange(Cursor, Codes, [&](TRecordChange& change) {
    // Reads the stored record into the cursor's buffer, which the undo keys by.
    if (FIndexManager && FIndexManager->DeleteRecord(Cursor)) change.Done(TRecordChange::stEntriesRemoved);
    BeforeRemoveRecord(Cursor);
    TQDBPageItemID deleted = Cursor.CurrentRecordID;
    if (!FRecordManager->DeleteRecord(Cursor.SessionID(), deleted)) return false;
    change.RecordRemoved();
    AfterIndexesChanged(Cursor);
    if (bitmap != nullptr) {
      bitmap->HideRecord(Cursor.CurrentRecordID);
      if (bitmapWasCurrent && !Cursor.IsDistinctApplied()) bitmap->StampTableState();
    }
    if (hasNeighbour) Cursor.CurrentRecordID = neighbour;
    Cursor.FirstPosition = !hasNeighbour;
    Cursor.LastPosition = false;
    return true;
  });
}

void TQDBTableData::UpdateBitmapForRecord(TQDBCursor& Cursor) {
  if (!Cursor.FRecordBitmap || !Cursor.FRecordBitmap->Active()) return;
  if (Planner().IsRecordVisibleToCursor(Cursor))
    Cursor.FRecordBitmap->ShowRecord(Cursor.CurrentRecordID);
  else
    Cursor.FRecordBitmap->HideRecord(Cursor.CurrentRecordID);
}

bool TQDBTableData::FindDeleteNeighbour(TQDBCursor& Cursor, TQDBPageItemID& Neighbour) {
  TQDBMemoryBlock spare(GetMemoryRecordSize());
  TCurrentBufferSwap swap(Cursor, spare.Data());
  for (const TQDBGetRecordMode mode : {grmNext, grmPrior}) {
    TQDBSavedPosition position(Cursor);
    if (GetRecordBuffer(Cursor, mode) == grrOK) {
      Neighbour = Cursor.CurrentRecordID;
      return true;
    }
  }
  return false;
}

std::int64_t TQDBTableData::TableLastAutoincValue(TQDBCursor& Cursor, std::int32_t FieldNo) {
  TQDBDatabaseLock lock(FDatabaseData);
  ReloadCounters(Cursor.SessionID());
  return FFieldManager->TableLastAutoinc(FieldNo);
}

void TQDBTableData::RaiseLastAutoincValue(TQDBCursor& Cursor, TQDBBaseSession& Session, std::int32_t FieldNo,
                                          std::int64_t Value) {
  TQDBDatabaseLock lock(FDatabaseData);
  const std::int32_t sessionID = Cursor.SessionID();
  ReloadCounters(sessionID);
  if (Value <= FFieldManager->TableLastAutoinc(FieldNo)) return;
  const bool inTransaction = Cursor.InTransaction() || Cursor.FBatchUpdate;
  FFieldManager->UpdateLastAutoinc(Session, FieldNo, Value);
  try {
    AfterIndexesChanged(Cursor);
    ApplyChanges(sessionID, inTransaction);
  } catch (...) {
    try {
      if (!inTransaction) CancelChanges(sessionID, false);
      ReloadCounters(sessionID);
    } catch (...) {
      // The error that ended the change is the one reported.
    }
    throw;
  }
}

}  // namespace qdb
