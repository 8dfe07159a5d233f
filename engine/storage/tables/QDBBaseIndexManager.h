#pragma once
// TQDBBaseIndexManager: the indexes of one table: their definitions (permanent and
// temporary), an index object per index opened on first use, building, dropping and
// emptying, temporary indexes that one session makes for an ordering and alone finds,
// and every record change passed on to all indexes.
//
// A definition's table state counts the record changes made through this manager; a
// temporary index starts at the record manager's table state when it is built, so it
// is up to date exactly while both are equal.
//
// The record changes are all or nothing over the indexes: when one index raises, the
// entries already changed in the others are changed back before the error passes on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/tables/QDBIndex.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/StringList.h"

namespace qdb {

class TQDBCursor;
class TQDBFieldDefs;
class TQDBPageManager;
class TQDBTableData;

class TQDBBaseIndexManager {
public:
  // Index objects come from Factory; temporary indexes keep their pages on
  // TempPageManager (not owned), the others on the table's page manager.
  TQDBBaseIndexManager(TQDBTableData& TableData, TQDBPageManager* TempPageManager, TQDBIndexFactory& Factory);
  TQDBBaseIndexManager(const TQDBBaseIndexManager&) = delete;
  TQDBBaseIndexManager& operator=(const TQDBBaseIndexManager&) = delete;
  virtual ~TQDBBaseIndexManager();

  virtual void LoadMetadata(plat::TStream& Stream);
  virtual void SaveMetadata(plat::TStream& Stream);
  virtual void CreateIndexDefs(const TQDBIndexDefs& aIndexDefs);

  TQDBIndexDefs& IndexDefs() { return FIndexDefs; }
  // The definition with that object ID, or nullptr.
  TQDBIndexDef* FindIndexDef(std::int32_t IndexID) const;
  TQDBTableData& TableData() const { return FTableData; }
  TQDBPageManager* GetPageManager(const TQDBIndex& Index) const;

  bool IsIndexExists(const plat::TStrings& FieldNames, const plat::TStrings& AscDescList,
                     const plat::TStrings& CaseSensitivityList, std::int32_t SessionID, const TQDBFieldDefs& FieldDefs);
  // The object ID of an index serving the fields for the session, or -1.
  std::int32_t FindIndex(const plat::TStrings& FieldNames, const plat::TStrings& AscDescList,
                         const plat::TStrings& CaseSensitivityList, std::int32_t SessionID,
                         const TQDBFieldDefs& FieldDefs);
  // An index serving the fields, built as a temporary index of the cursor's session
  // when none exists (IsCreated).
  std::int32_t FindOrCreateIndex(TQDBCursor& Cursor, const plat::TStrings& FieldNamesList,
                                 const plat::TStrings& AscDescList, const plat::TStrings& CaseSensitivityList,
                                 bool& IsCreated);
  std::int32_t CreateTemporaryIndex(TQDBCursor& Cursor, const plat::TStrings& FieldNamesList,
                                    const plat::TStrings& AscDescList, const plat::TStrings& CaseSensitivityList);
  // Gives IndexDef a new object ID, adds its definition and builds the index; a build
  // that raises leaves no definition behind.
  std::int32_t CreateIndex(TQDBCursor& Cursor, TQDBIndexDef& IndexDef);
  void CreateIndexesByIndexDefs(TQDBCursor& Cursor);

  TQDBIndex* FindOpenIndex(std::int32_t IndexID) const;
  // The open index object; 20018 "Index not found" without a definition.
  TQDBIndex& OpenIndex(std::int32_t IndexID);
  void CloseIndex(std::int32_t IndexID);
  void DropIndex(std::int32_t SessionID, std::int32_t IndexID);
  void DropAllIndexes(std::int32_t SessionID);
  void DropTemporaryIndexes(std::int32_t SessionID);
  void EmptyIndex(std::int32_t SessionID, std::int32_t IndexID);
  void EmptyAllIndexes(std::int32_t SessionID);

  // One step in the order of NavigationInfo.IndexID.
  void GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo,
                       TQDBIndexPositionCache* IndexPositionCache, std::int32_t TableState);
  void InsertRecord(TQDBCursor& Cursor);
  void UpdateRecord(TQDBCursor& Cursor, bool BeforeNewRecordIsStored);
  // Reads the stored record into the cursor's current buffer and removes its entries;
  // false, changing nothing, when the record no longer exists.
  bool DeleteRecord(TQDBCursor& Cursor);
  // Adds or removes the entries of the cursor's current record in every index without
  // counting a change: how a record change that failed is taken back.
  void RestoreEntries(TQDBCursor& Cursor);
  void RemoveEntries(TQDBCursor& Cursor);
  // Takes back one half of UpdateRecord in the indexes whose entry it moved: the old
  // entries put back (BeforeNewRecordIsStored) or the new ones removed.
  void UndoUpdateRecord(TQDBCursor& Cursor, bool BeforeNewRecordIsStored);
  // Rebuilds every temporary index whose table state, or its generation, is not the
  // record manager's.
  void SynchronizeTemporaryIndexes(TQDBCursor& Cursor, bool& IsChanged);
  // Index columns of the field take the new name.
  void RenameField(const std::string& FieldName, const std::string& NewFieldName);

  // Root pages and table states of the definitions, to put back when a failed record
  // change was undone by throwing the session's pages away.
  struct TIndexState {
    std::int32_t IndexID;
    std::int32_t RootPageNo;
    std::int32_t TableState;
  };
  std::vector<TIndexState> SaveIndexStates() const;
  // Puts the states back, closes every open index (its objects may hold what was
  // thrown away) and marks every temporary index for a rebuild (its pages were not).
  void RestoreIndexStatesAfterCancel(const std::vector<TIndexState>& States);

private:
  void BuildIndex(TQDBCursor& Cursor, TQDBIndexDef& IndexDef);
  void StampWithTableState(TQDBIndexDef& Def) const;
  bool IsStampedWithTableState(const TQDBIndexDef& Def) const;
  TQDBIndex& InternalOpenIndex(std::int32_t IndexID);
  // Runs Change on the index of every definition in order; when one raises, Undo runs
  // on those already changed, in reverse order, and the error passes on.
  template <class Change, class Undo>
  void ChangeAllIndexes(Change change, Undo undo);

  TQDBTableData& FTableData;
  TQDBIndexDefs FIndexDefs;
  std::vector<std::unique_ptr<TQDBIndex>> FOpenIndexList;
  TQDBPageManager* FPageManager;
  TQDBPageManager* FTemporaryPageManager;
  TQDBIndexFactory& FFactory;
  bool FSynchronizingTemporaryIndexes = false;
};

}  // namespace qdb
