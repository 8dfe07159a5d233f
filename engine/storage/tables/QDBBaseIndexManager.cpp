/*
 * Keeps the index definitions of one table, opens index objects from them on demand, and carries
 * record changes into all the indexes. Record changes run through ChangeAllIndexes, which saves
 * the root pages and table states first and takes finished work back when an index raises. An
 * update comes in two halves, one before and one after the new record is stored, and is counted in
 * the second. Temporary indexes are stamped with the record manager's table state and generation;
 * SynchronizeTemporaryIndexes rebuilds those whose stamp no longer matches.
 */
#include "engine/storage/tables/QDBBaseIndexManager.h"

#include <algorithm>

#include "engine/foundation/formats/QDBGUIDName.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/catalog/QDBDefStream.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/search/QDBIndexPositionCache.h"
#include "engine/storage/tables/QDBBaseRecordManager.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "engine/storage/tables/QDBTableData.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

// The table's page manager is read once, here, so the table data must already have it when this
// object is made.
TQDBBaseIndexManager::TQDBBaseIndexManager(TQDBTableData& TableData, TQDBPageManager* TempPageManager,
                                           TQDBIndexFactory& Factory)
    : FTableData(TableData),
      FPageManager(TableData.PageManager()),
      FTemporaryPageManager(TempPageManager),
      FFactory(Factory) {}

TQDBBaseIndexManager::~TQDBBaseIndexManager() = default;

void TQDBBaseIndexManager::LoadMetadata(plat::TStream& Stream) { FIndexDefs.LoadFromStream(Stream); }

void TQDBBaseIndexManager::SaveMetadata(plat::TStream& Stream) { FIndexDefs.SaveToStream(Stream); }

void TQDBBaseIndexManager::CreateIndexDefs(const TQDBIndexDefs& aIndexDefs) { FIndexDefs.Assign(aIndexDefs); }

// An index object that has no definition yet counts as permanent and gets the table's page
// manager.
TQDBPageManager* TQDBBaseIndexManager::GetPageManager(const TQDBIndex& Index) const {
  return Index.IndexDef() != nullptr && Index.IndexDef()->Temporary() ? FTemporaryPageManager : FPageManager;
}

bool TQDBBaseIndexManager::IsIndexExists(const plat::TStrings& FieldNames, const plat::TStrings& AscDescList,
                                         const plat::TStrings& CaseSensitivityList, std::int32_t SessionID,
                                         const TQDBFieldDefs& FieldDefs) {
  return FindIndex(FieldNames, AscDescList, CaseSensitivityList, SessionID, FieldDefs) != -1;
}

std::int32_t TQDBBaseIndexManager::FindIndex(const plat::TStrings& FieldNames, const plat::TStrings& AscDescList,
                                             const plat::TStrings& CaseSensitivityList, std::int32_t SessionID,
                                             const TQDBFieldDefs& FieldDefs) {
  return FIndexDefs.FindIndex(&FieldNames, &AscDescList, &CaseSensitivityList, SessionID, &FieldDefs);
}

std::int32_t TQDBBaseIndexManager::FindOrCreateIndex(TQDBCursor& Cursor, const plat::TStrings& FieldNamesList,
                                                     const plat::TStrings& AscDescList,
                                                     const plat::TStrings& CaseSensitivityList, bool& IsCreated) {
  const std::int32_t found =
      FindIndex(FieldNamesList, AscDescList, CaseSensitivityList, Cursor.SessionID(), Cursor.FFieldDefs);
  // The index ID -1 stands for "none found", and only then is a temporary index built.
  IsCreated = found == -1;
  return IsCreated ? CreateTemporaryIndex(Cursor, FieldNamesList, AscDescList, CaseSensitivityList) : found;
}

std::int32_t TQDBBaseIndexManager::CreateTemporaryIndex(TQDBCursor& Cursor, const plat::TStrings& FieldNamesList,
                                                        const plat::TStrings& AscDescList,
                                                        const plat::TStrings& CaseSensitivityList) {
  TQDBIndexDef def;
  std::string name;
  // The name is shortened before it is looked up, so the test sees the very name that will be
  // stored.
  do name = ToShortString(MakeGUIDName("TEMPORARY_INDEX_"));
  while (FIndexDefs.GetIndexDefByName(name) != nullptr);
  def.SetName(name);
  def.SetTemporary(true);
  def.SetIndexType(itBTree);
  def.SetUnique(false);
  def.SetPrimary(false);
  def.AssignByNames(FieldNamesList, AscDescList, CaseSensitivityList);
  // Ties the index to the cursor's session, which FindIndex passes along when it searches.
  def.SetSessionID(Cursor.SessionID());
  // Stamped before CreateIndex copies the definition into the list; an unstamped copy would look
  // out of date to SynchronizeTemporaryIndexes and be rebuilt.
  StampWithTableState(def);
  return CreateIndex(Cursor, def);
}

std::int32_t TQDBBaseIndexManager::CreateIndex(TQDBCursor& Cursor, TQDBIndexDef& IndexDef) {
  // The ID comes first because BuildIndex uses it to find the listed copy again, both to update it
  // and to remove it after a failure.
  IndexDef.SetObjectID(FTableData.DatabaseData().GetNewObjectId());
  FIndexDefs.AddCreated().Assign(IndexDef);
  BuildIndex(Cursor, IndexDef);
  return IndexDef.ObjectID();
}

// Builds straight from the listed definitions, so BuildIndex has nothing to copy back. A failure
// removes the definition concerned and ends the loop; the indexes built before it stay.
void TQDBBaseIndexManager::CreateIndexesByIndexDefs(TQDBCursor& Cursor) {
  for (std::int32_t i = 0; i < FIndexDefs.Count(); ++i) BuildIndex(Cursor, FIndexDefs.GetIndexDef(i));
}

void TQDBBaseIndexManager::BuildIndex(TQDBCursor& Cursor, TQDBIndexDef& IndexDef) {
  // Kept in a local because IndexDef may itself be the listed definition, which the error path
  // deletes.
  const std::int32_t id = IndexDef.ObjectID();
  // This object serves only the build and is destroyed on return; the first later use opens
  // another through OpenIndex.
  std::unique_ptr<TQDBIndex> index = FFactory.CreateIndexObject(*this);
  try {
    index->CreateIndex(Cursor, IndexDef);
    // CreateIndex builds from the caller's definition while the list holds a copy, so whatever the
    // build wrote into the definition is copied over. When both are the same object there is
    // nothing to do.
    if (TQDBIndexDef* listed = FindIndexDef(id); listed != &IndexDef && listed != nullptr)
      listed->Assign(IndexDef);
  } catch (...) {
    const std::int32_t number = FIndexDefs.GetDefNumberByObjectId(id);
    if (number >= 0) FIndexDefs.Delete(number);
    throw;
  }
}

TQDBIndexDef* TQDBBaseIndexManager::FindIndexDef(std::int32_t IndexID) const {
  return static_cast<TQDBIndexDef*>(FIndexDefs.GetDefByObjectId(IndexID));
}

TQDBIndex* TQDBBaseIndexManager::FindOpenIndex(std::int32_t IndexID) const {
  for (const std::unique_ptr<TQDBIndex>& index : FOpenIndexList)
    if (index->IndexDef()->ObjectID() == IndexID) return index.get();
  return nullptr;
}

// The reference stays good while other indexes are opened, since the list holds pointers and only
// those move when it grows. It ends when this index is closed.
TQDBIndex& TQDBBaseIndexManager::OpenIndex(std::int32_t IndexID) {
  if (TQDBIndex* open = FindOpenIndex(IndexID)) return *open;
  return InternalOpenIndex(IndexID);
}

TQDBIndex& TQDBBaseIndexManager::InternalOpenIndex(std::int32_t IndexID) {
  const TQDBIndexDef* def = FindIndexDef(IndexID);
  if (def == nullptr) throw EQDBException(20018, "Index not found");
  std::unique_ptr<TQDBIndex> index = FFactory.CreateIndexObject(*this);
  // Opened before it joins the list, so an open that raises leaves no half-open object for
  // FindOpenIndex to return.
  index->OpenIndex(*def);
  FOpenIndexList.push_back(std::move(index));
  return *FOpenIndexList.back();
}

// Destroys the index object, so references from OpenIndex are dead afterwards. An index that is
// not open is left as it is.
void TQDBBaseIndexManager::CloseIndex(std::int32_t IndexID) {
  std::erase_if(FOpenIndexList, [IndexID](const std::unique_ptr<TQDBIndex>& index) {
    return index->IndexDef()->ObjectID() == IndexID;
  });
}

void TQDBBaseIndexManager::DropIndex(std::int32_t SessionID, std::int32_t IndexID) {
  // The order matters: opening needs the definition, and closing reads the ID through the object's
  // definition, so the listed definition goes last.
  OpenIndex(IndexID).DropIndex(SessionID);
  CloseIndex(IndexID);
  const std::int32_t number = FIndexDefs.GetDefNumberByObjectId(IndexID);
  if (number >= 0) FIndexDefs.Delete(number);
}

// Takes the first definition each time, because every drop shortens the list; counting upwards
// would skip entries.
void TQDBBaseIndexManager::DropAllIndexes(std::int32_t SessionID) {
  while (FIndexDefs.Count() > 0) DropIndex(SessionID, FIndexDefs.GetIndexDef(0).ObjectID());
}

void TQDBBaseIndexManager::DropTemporaryIndexes(std::int32_t SessionID) {
  // The IDs are gathered first because DropIndex deletes from the list being walked: after number
  // 1 is dropped, the old number 2 would move to 1 and be missed. Temporary indexes are picked
  // whatever session they belong to.
  std::vector<std::int32_t> temporary;
  for (std::int32_t i = 0; i < FIndexDefs.Count(); ++i)
    if (FIndexDefs.GetIndexDef(i).Temporary()) temporary.push_back(FIndexDefs.GetIndexDef(i).ObjectID());
  for (std::int32_t id : temporary) DropIndex(SessionID, id);
}

void TQDBBaseIndexManager::EmptyIndex(std::int32_t SessionID, std::int32_t IndexID) {
  OpenIndex(IndexID).EmptyIndex(SessionID);
  // The definition stays, and the next use opens a new object that knows nothing of the state
  // before the emptying.
  CloseIndex(IndexID);
}

void TQDBBaseIndexManager::EmptyAllIndexes(std::int32_t SessionID) {
  for (std::int32_t i = 0; i < FIndexDefs.Count(); ++i) EmptyIndex(SessionID, FIndexDefs.GetIndexDef(i).ObjectID());
}

void TQDBBaseIndexManager::GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo,
                                           TQDBIndexPositionCache* IndexPositionCache, std::int32_t TableState) {
  bool currentGone = false;
  // A position cached at this very record and table state needs no check that the
  // record is still there.
  const bool cachedHere = IndexPositionCache != nullptr &&
                          IndexPositionCache->IsAt(NavigationInfo.IndexID, NavigationInfo.RecordID, TableState);
  // A move to the first or last record does not start from the current one, so it needs no check
  // either.
  if (!NavigationInfo.FirstPosition && !NavigationInfo.LastPosition && !cachedHere) {
    // The check works on a copy, so the caller's read mode and result are not overwritten before
    // the real step.
    TQDBNavigationInfo current = NavigationInfo;
    current.GetRecordMode = grmCurrent;
    FTableData.RecordManager()->GetRecordBuffer(SessionID, current);
    currentGone = current.GetRecordResult == grrError;
  }
  // If the current record is gone there is no entry to step from, so the index is asked for the
  // closest record instead.
  TQDBIndex& index = OpenIndex(NavigationInfo.IndexID);
  if (currentGone)
    index.GetClosestRecordBuffer(SessionID, NavigationInfo, IndexPositionCache, TableState);
  else
    index.GetRecordBuffer(SessionID, NavigationInfo, IndexPositionCache, TableState);
}

template <class Change, class Undo>
void TQDBBaseIndexManager::ChangeAllIndexes(Change change, Undo undo) {
  // Saved before the first change, since the changes alter table states and may alter root pages.
  const std::vector<TIndexState> states = SaveIndexStates();
  // Declared outside the try block so that the handler knows how many indexes were finished. If
  // the third of three raises, done is 2, and numbers 1 and 0 are undone; the one that raised is
  // not.
  std::int32_t done = 0;
  try {
    for (; done < FIndexDefs.Count(); ++done) {
      TQDBIndexDef& def = FIndexDefs.GetIndexDef(done);
      change(OpenIndex(def.ObjectID()), def);
    }
  } catch (...) {
    // The error that ended the change is the one to report; an undo that fails too
    // cannot be helped here.
    for (std::int32_t i = done - 1; i >= 0; --i) try {
        undo(OpenIndex(FIndexDefs.GetIndexDef(i).ObjectID()));
      } catch (...) {
      }
    // Table states go back to their saved values, so the undo functions need no counting of their
    // own. Definitions are found by ID, and one that is no longer listed is skipped.
    for (const TIndexState& state : states)
      if (TQDBIndexDef* def = FindIndexDef(state.IndexID)) {
        def->SetRootPageNo(state.RootPageNo);
        def->SetTableState(state.TableState);
      }
    throw;
  }
}

void TQDBBaseIndexManager::InsertRecord(TQDBCursor& Cursor) {
  ChangeAllIndexes(
      [&](TQDBIndex& index, TQDBIndexDef& def) {
        index.InsertRecord(Cursor);
        def.SetTableState(def.TableState() + 1);
        // An insert can give the index a new root page, which the index object records in the
        // definition it holds; the listed one has to follow, or the next open would start from the
        // old root.
        if (index.IndexDef()->RootPageNo() != def.RootPageNo()) def.SetRootPageNo(index.IndexDef()->RootPageNo());
      },
      [&](TQDBIndex& index) { index.DeleteRecord(Cursor); });
}

namespace {

// Undoing the first half of an update puts the old entry back (keyed by the edit
// buffer); undoing the second removes the new one. An index whose entry the update
// did not move has nothing to take back.
void UndoIndexUpdate(TQDBIndex& Index, TQDBCursor& Cursor, bool BeforeNewRecordIsStored) {
  if (!Index.UpdateMovesEntry(Cursor)) return;
  if (BeforeNewRecordIsStored) {
    // Must be a named object: it makes the edit buffer the current one for as long as it lives,
    // and InsertRecord has to run within that time.
    TQDBEditBufferAsCurrent old(Cursor);
    Index.InsertRecord(Cursor);
  } else {
    Index.DeleteRecord(Cursor);
  }
}

}  // namespace

void TQDBBaseIndexManager::UpdateRecord(TQDBCursor& Cursor, bool BeforeNewRecordIsStored) {
  ChangeAllIndexes(
      [&](TQDBIndex& index, TQDBIndexDef& def) {
        index.UpdateRecord(Cursor, BeforeNewRecordIsStored);
        // Both halves make one record change, so only the second counts: a table state of 7 is
        // still 7 after the first half and 8 after the second.
        if (!BeforeNewRecordIsStored) def.SetTableState(def.TableState() + 1);
      },
      [&](TQDBIndex& index) { UndoIndexUpdate(index, Cursor, BeforeNewRecordIsStored); });
}

// The mirror of UpdateRecord: here the undo is the change, and running the update half again is
// what takes it back if a later index raises. The table states are not counted.
void TQDBBaseIndexManager::UndoUpdateRecord(TQDBCursor& Cursor, bool BeforeNewRecordIsStored) {
  ChangeAllIndexes([&](TQDBIndex& index, TQDBIndexDef&) { UndoIndexUpdate(index, Cursor, BeforeNewRecordIsStored); },
                   [&](TQDBIndex& index) { index.UpdateRecord(Cursor, BeforeNewRecordIsStored); });
}

bool TQDBBaseIndexManager::DeleteRecord(TQDBCursor& Cursor) {
  TQDBNavigationInfo stored;
  stored.GetRecordMode = grmCurrent;
  stored.RecordID = Cursor.CurrentRecordID;
  // The stored record is read into the cursor's current buffer because the index entries are
  // removed by its values, which must be those they were made from.
  stored.RecordBuffer = Cursor.FCurrentRecordBuffer;
  FTableData.RecordManager()->GetRecordBuffer(Cursor.SessionID(), stored);
  // Leaves before any index is touched, so no entry or table state has changed when the answer is
  // false.
  if (stored.GetRecordResult == grrError) return false;
  ChangeAllIndexes(
      [&](TQDBIndex& index, TQDBIndexDef& def) {
        index.DeleteRecord(Cursor);
        def.SetTableState(def.TableState() + 1);
      },
      [&](TQDBIndex& index) { index.InsertRecord(Cursor); });
  return true;
}

void TQDBBaseIndexManager::RestoreEntries(TQDBCursor& Cursor) {
  ChangeAllIndexes([&](TQDBIndex& index, TQDBIndexDef&) { index.InsertRecord(Cursor); },
                   [&](TQDBIndex& index) { index.DeleteRecord(Cursor); });
}

void TQDBBaseIndexManager::RemoveEntries(TQDBCursor& Cursor) {
  ChangeAllIndexes([&](TQDBIndex& index, TQDBIndexDef&) { index.DeleteRecord(Cursor); },
                   [&](TQDBIndex& index) { index.InsertRecord(Cursor); });
}

void TQDBBaseIndexManager::SynchronizeTemporaryIndexes(TQDBCursor& Cursor, bool& IsChanged) {
  IsChanged = false;
  // A rebuild works through the cursor and may lead back here; the inner call then returns at once
  // with IsChanged false instead of starting another rebuild.
  if (FSynchronizingTemporaryIndexes) return;
  for (std::int32_t i = 0; i < FIndexDefs.Count(); ++i) {
    TQDBIndexDef& def = FIndexDefs.GetIndexDef(i);
    if (!def.Temporary() || IsStampedWithTableState(def)) continue;
    FSynchronizingTemporaryIndexes = true;
    try {
      OpenIndex(def.ObjectID()).RebuildTemporaryIndex(Cursor);
    } catch (...) {
      // The flag has to be cleared on failure too, or every later call would return early and no
      // temporary index would be rebuilt again.
      FSynchronizingTemporaryIndexes = false;
      throw;
    }
    FSynchronizingTemporaryIndexes = false;
    // Stamped only after a rebuild that succeeded; after one that raised, the old stamp remains
    // and the next call tries again.
    StampWithTableState(def);
    IsChanged = true;
  }
}

// A temporary index follows the changes made through this manager within one
// generation of the table state; a reload of the state (another process's commit, a
// rollback) begins another generation, and the index is rebuilt even when the value
// came back to its own.
void TQDBBaseIndexManager::StampWithTableState(TQDBIndexDef& Def) const {
  const TQDBBaseRecordManager& records = *FTableData.RecordManager();
  Def.SetTableState(records.FTableState);
  Def.SetTableStateGeneration(records.TableStateGeneration());
}

bool TQDBBaseIndexManager::IsStampedWithTableState(const TQDBIndexDef& Def) const {
  const TQDBBaseRecordManager& records = *FTableData.RecordManager();
  // Both parts must match: an index stamped with state 7 in generation 2 is out of date at state 7
  // in generation 3.
  return Def.TableState() == records.FTableState && Def.TableStateGeneration() == records.TableStateGeneration();
}

void TQDBBaseIndexManager::RenameField(const std::string& FieldName, const std::string& NewFieldName) {
  // Names are compared in lower case on both sides, so "Qty" also finds a column stored as "QTY";
  // the new name is stored as given.
  const std::string oldName = plat::AnsiLowerCase(FieldName);
  for (std::int32_t i = 0; i < FIndexDefs.Count(); ++i) {
    TQDBIndexDef& def = FIndexDefs.GetIndexDef(i);
    for (std::int32_t c = 0; c < def.ColumnCount(); ++c)
      if (plat::AnsiLowerCase(def.GetColumn(c).FieldName) == oldName) def.GetColumn(c).FieldName = NewFieldName;
  }
}

std::vector<TQDBBaseIndexManager::TIndexState> TQDBBaseIndexManager::SaveIndexStates() const {
  std::vector<TIndexState> states;
  states.reserve(FIndexDefs.Count());
  for (std::int32_t i = 0; i < FIndexDefs.Count(); ++i) {
    const TQDBIndexDef& def = FIndexDefs.GetIndexDef(i);
    states.push_back({def.ObjectID(), def.RootPageNo(), def.TableState()});
  }
  return states;
}

// Goes by the saved list: a definition added since then keeps its values, and a saved one that has
// been dropped is skipped. A temporary index gets the table state -1, which fails the comparison
// in IsStampedWithTableState unless the record manager holds -1 as well, so
// SynchronizeTemporaryIndexes rebuilds it.
void TQDBBaseIndexManager::RestoreIndexStatesAfterCancel(const std::vector<TIndexState>& States) {
  FOpenIndexList.clear();
  for (const TIndexState& state : States)
    if (TQDBIndexDef* def = FindIndexDef(state.IndexID)) {
      def->SetRootPageNo(state.RootPageNo);
      // A temporary index keeps its pages apart from the ones thrown away: rebuild it.
      def->SetTableState(def->Temporary() ? -1 : state.TableState);
    }
}

}  // namespace qdb
