/*
 * Holds one index's columns and flags and moves them between name lists, other definitions and the
 * stream. AssignByNames, Assign and LoadFromStream size the column list through SetColumnCount and
 * then overwrite the columns one by one. LoadFromStream and SaveToStream must keep the same
 * element order, since nothing in the stream marks which element comes next.
 */
#include "engine/storage/catalog/QDBIndexDef.h"

#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/catalog/QDBDefStream.h"

namespace qdb {
namespace {

// A stored column takes at least its length byte, two flags and its indexed size.
constexpr std::int64_t kMinStoredIndexColumnSize = 7;

}  // namespace

void CheckListLengths(std::int32_t L1, std::int32_t L2, std::int32_t ErrorCode) {
  if (L1 != L2) throw EQDBException(ErrorCode, "Error - different list lengths. L1 = %d, L2 = %d", {L1, L2});
}

// Columns that stay keep their objects and old values, so a caller that reuses them must set every
// member. Values below 0 count as 0: from 3 columns, 5 appends two with no name and an indexed
// size of 0, while -1 removes all three.
void TQDBIndexDef::SetColumnCount(std::int32_t Value) {
  const auto count = std::size_t(std::max(Value, 0));
  if (count < FIndexColumns.size()) {
    FIndexColumns.resize(count);
    return;
  }
  FIndexColumns.reserve(count);
  while (FIndexColumns.size() < count) FIndexColumns.push_back(std::make_unique<TQDBIndexColumn>());
}

void TQDBIndexDef::AssignByNames(const plat::TStrings& FieldNames, const plat::TStrings& AscDescList,
                                 const plat::TStrings& CaseSensitivityList) {
  // Both lengths are checked before the columns change, so a mismatch leaves the index as it was
  // and the loop can use i on all three lists.
  CheckListLengths(FieldNames.Count(), AscDescList.Count(), 10278);
  CheckListLengths(FieldNames.Count(), CaseSensitivityList.Count(), 10279);
  SetColumnCount(FieldNames.Count());
  for (std::int32_t i = 0; i < FieldNames.Count(); ++i) {
    TQDBIndexColumn& column = GetColumn(i);
    column.FieldName = FieldNames[i];
    column.Descending = AscDescList[i] == "DESC";
    column.CaseInsensitive = CaseSensitivityList[i] == "NO_CASE";
    column.MaxIndexedSize = kDefaultMaxIndexedSize;
  }
}

void TQDBIndexDef::Assign(const TQDBMetaObjectDef& Source) {
  // The cast comes first, so a source of another kind raises before any member has changed.
  const auto& source = SourceOfKind<TQDBIndexDef>(Source);
  TQDBMetaObjectDef::Assign(source);
  FIndexType = source.FIndexType;
  FUnique = source.FUnique;
  FPrimary = source.FPrimary;
  FRootPageNo = source.FRootPageNo;
  FTemporary = source.FTemporary;
  FSessionID = source.FSessionID;
  FTableState = source.FTableState;
  FTableStateGeneration = source.FTableStateGeneration;
  FNeedRebuild = source.FNeedRebuild;
  SetColumnCount(source.ColumnCount());
  // Copies the column values into this index's own objects; the two indexes share no column
  // afterwards.
  for (std::int32_t i = 0; i < ColumnCount(); ++i) GetColumn(i) = source.GetColumn(i);
}

void TQDBIndexDef::LoadFromStream(plat::TStream& Stream) {
  TQDBMetaObjectDef::LoadFromStream(Stream);
  const auto type = ReadElement<std::uint8_t>(Stream, 10349);
  // Checked while it is still a plain byte: 0 and 1 pass, and 2 raises before it could become an
  // enum value.
  CheckStoredRange(type, itBTree, itAnotherOne, "index type", 10349);
  FIndexType = TQDBIndexType(type);
  FUnique = ReadBool(Stream, 10350);
  FPrimary = ReadBool(Stream, 10351);
  const auto count = ReadElement<std::int32_t>(Stream, 10352);
  CheckStoredRange(count, 0, INT32_MAX, "index column count", 10352);
  FRootPageNo = ReadElement<std::int32_t>(Stream, 10353);
  // Runs after the root page, when the columns come next in the stream, and before SetColumnCount
  // allocates an object per column. At 7 bytes or more each, 1000 columns need at least 7000
  // further bytes.
  CheckStoredCountFits(Stream, count, kMinStoredIndexColumnSize, "index column count", 10352);
  SetColumnCount(count);
  for (auto& column : FIndexColumns) {
    column->FieldName = ReadShortString(Stream, 10358, 10359);
    column->Descending = ReadBool(Stream, 10360);
    column->CaseInsensitive = ReadBool(Stream, 10361);
    column->MaxIndexedSize = ReadElement<std::int32_t>(Stream, 20168);
    CheckStoredRange(column->MaxIndexedSize, 0, INT32_MAX, "most indexed bytes", 20168);
  }
  // The stream has no temporary flag and the index list saves only indexes that are not temporary,
  // so an object that is loaded again must drop its old value.
  FTemporary = false;
}

void TQDBIndexDef::CheckStorable() const {
  CheckStoredRange(FIndexType, itBTree, itAnotherOne, "index type", 10344);
  for (const auto& column : FIndexColumns) {
    CheckShortStringFits(column->FieldName, 10354);
    CheckStoredRange(column->MaxIndexedSize, 0, INT32_MAX, "most indexed bytes", 20169);
  }
}

void TQDBIndexDef::SaveToStream(plat::TStream& Stream) const {
  // Repeats the list's check for an index that is saved directly: a column or type that does not
  // fit raises before the base part is written, with the same code as the matching write below.
  CheckStorable();
  TQDBMetaObjectDef::SaveToStream(Stream);
  WriteElement<std::uint8_t>(Stream, FIndexType, 10344);
  WriteBool(Stream, FUnique, 10345);
  WriteBool(Stream, FPrimary, 10346);
  WriteElement<std::int32_t>(Stream, ColumnCount(), 10347);
  WriteElement<std::int32_t>(Stream, FRootPageNo, 10348);
  for (const auto& column : FIndexColumns) {
    WriteShortString(Stream, column->FieldName, 10354, 10355);
    WriteBool(Stream, column->Descending, 10356);
    WriteBool(Stream, column->CaseInsensitive, 10357);
    WriteElement<std::int32_t>(Stream, column->MaxIndexedSize, 20169);
  }
}

}  // namespace qdb
