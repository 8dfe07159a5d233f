#pragma once
// TQDBIndexDef: an index of a table: its kind, columns, uniqueness, the root page of
// its B-tree, and, for a temporary index, the session that owns it.
//
// Stream form after the base part: index type (1 byte), unique (1), primary (1),
// column count (4), root page (4), then per column its field name as a short string,
// descending (1), case-insensitive (1) and the most indexed bytes (4). Temporary
// indexes are never stored; SessionID, TableState (with its generation) and NeedRebuild
// are not stored.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/catalog/QDBIndexColumn.h"
#include "engine/storage/catalog/QDBMetaObjectDef.h"
#include "platform/rtl/StringList.h"

namespace qdb {

enum TQDBIndexType : std::uint8_t { itBTree, itAnotherOne };

class TQDBIndexDef : public TQDBMetaObjectDef {
public:
  // The most bytes of a column's value that AssignByNames lets the short keys keep.
  static constexpr std::int32_t kDefaultMaxIndexedSize = 20;

  TQDBIndexDef() : TQDBMetaObjectDef(0) {}

  TQDBIndexType IndexType() const { return FIndexType; }
  void SetIndexType(TQDBIndexType Value) { FIndexType = Value; }
  TQDBIndexColumn& GetColumn(std::int32_t Index) { return *FIndexColumns.at(Index); }
  const TQDBIndexColumn& GetColumn(std::int32_t Index) const { return *FIndexColumns.at(Index); }
  std::int32_t ColumnCount() const { return std::int32_t(FIndexColumns.size()); }
  // A larger count appends empty columns; a smaller one drops columns from the end.
  void SetColumnCount(std::int32_t Value);
  bool Unique() const { return FUnique; }
  void SetUnique(bool Value) { FUnique = Value; }
  bool Primary() const { return FPrimary; }
  void SetPrimary(bool Value) { FPrimary = Value; }
  std::int32_t RootPageNo() const { return FRootPageNo; }
  void SetRootPageNo(std::int32_t Value) { FRootPageNo = Value; }
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool Value) { FTemporary = Value; }
  std::int32_t SessionID() const { return FSessionID; }
  void SetSessionID(std::int32_t Value) { FSessionID = Value; }
  std::int32_t TableState() const { return FTableState; }
  void SetTableState(std::int32_t Value) { FTableState = Value; }
  // The generation of the table state a temporary index was built in: a rollback can
  // bring the table's state back to the index's over other contents.
  std::uint64_t TableStateGeneration() const { return FTableStateGeneration; }
  void SetTableStateGeneration(std::uint64_t Value) { FTableStateGeneration = Value; }
  bool NeedRebuild() const { return FNeedRebuild; }
  void SetNeedRebuild(bool Value) { FNeedRebuild = Value; }

  // One column per field name: descending exactly for "DESC", case-insensitive exactly
  // for "NO_CASE" (both compared with case), 20 indexed bytes. Lists of another length
  // than FieldNames raise 10278 (AscDescList) or 10279 (CaseSensitivityList).
  void AssignByNames(const plat::TStrings& FieldNames, const plat::TStrings& AscDescList,
                     const plat::TStrings& CaseSensitivityList);

  void Assign(const TQDBMetaObjectDef& Source) override;
  // Loading leaves the index not temporary.
  void LoadFromStream(plat::TStream& Stream) override;
  void SaveToStream(plat::TStream& Stream) const override;
  // A column name longer than 255 characters raises 10354, a negative most indexed
  // size 20169, an unknown index type 10344.
  void CheckStorable() const override;

private:
  TQDBIndexType FIndexType = itBTree;
  std::vector<std::unique_ptr<TQDBIndexColumn>> FIndexColumns;
  bool FUnique = false;
  bool FPrimary = false;
  std::int32_t FRootPageNo = -1;
  bool FTemporary = false;
  std::int32_t FSessionID = -1;
  std::int32_t FTableState = 0;
  std::uint64_t FTableStateGeneration = 0;
  bool FNeedRebuild = false;
};

// Raises ErrorCode "Error - different list lengths. L1 = %d, L2 = %d" unless L1 = L2.
void CheckListLengths(std::int32_t L1, std::int32_t L2, std::int32_t ErrorCode);

}  // namespace qdb
