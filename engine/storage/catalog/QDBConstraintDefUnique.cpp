/*
 * Copies, stores and loads a constraint over a list of columns together with the index it names.
 * UNIQUE and PRIMARY KEY share all of it, since the primary key class only passes another kind to
 * the constructor. Saving checks the column names, then writes IDs, names, column count and
 * columns; loading follows the same order and checks the count before it makes any column.
 */
#include "engine/storage/catalog/QDBConstraintDefUnique.h"

namespace qdb {
namespace {

// The leading 4 is the count width. A name of 255 characters is stored with count 256, which one
// byte could not hold.
constexpr TCountedNameForm kReadSchemaName{4, 30305, 30306}, kWriteSchemaName{4, 30315, 30316};
constexpr TCountedNameForm kReadTableName{4, 30307, 30308}, kWriteTableName{4, 30317, 30318};
constexpr TCountedNameForm kReadIndexName{4, 30321, 30322}, kWriteIndexName{4, 30323, 30324};
constexpr TCountedNameForm kReadColumnName{4, 30311, 30312}, kWriteColumnName{4, 30321, 30322};
// A stored column takes at least its object ID, its name count and a length byte.
constexpr std::int64_t kMinStoredUniqueColumnSize = 9;

}  // namespace

void TQDBConstraintDefUnique::Assign(const TQDBMetaObjectDef& Source) {
  const auto& source = SourceOfKind<TQDBConstraintDefUnique>(Source);
  TQDBTableConstraintDef::Assign(source);
  FIndexName = source.FIndexName;
  FIndexObjectID = source.FIndexObjectID;
  Columns = source.Columns;
}

void TQDBConstraintDefUnique::CheckStorable() const {
  // Columns is public, so no setter cuts its names as SetIndexName does for the index name; an
  // overlong one is caught here.
  for (const TQDBConstraintColumn& column : Columns) CheckCountedNameFits(column.ColumnName, kWriteColumnName);
}

void TQDBConstraintDefUnique::LoadFromStream(plat::TStream& Stream) {
  TQDBTableConstraintDef::LoadFromStream(Stream);
  SetTableSchemaObjectID(ReadElement<std::int32_t>(Stream, 30303));
  SetTableObjectID(ReadElement<std::int32_t>(Stream, 30304));
  FIndexObjectID = ReadElement<std::int32_t>(Stream, 30317);
  SetTableSchemaName(ReadCountedName(Stream, kReadSchemaName));
  SetTableName(ReadCountedName(Stream, kReadTableName));
  FIndexName = ReadCountedName(Stream, kReadIndexName);
  const auto count = ReadElement<std::int32_t>(Stream, 30309);
  // Has to come before the next check, which a negative count would pass, and before reserve,
  // where it would turn into a huge size.
  CheckStoredRange(count, 0, INT32_MAX, "constraint column count", 30309);
  // With 20 bytes left at most 20 / 9 = 2 columns can follow, so a count of 3 is refused before
  // memory is reserved for it.
  CheckStoredCountFits(Stream, count, kMinStoredUniqueColumnSize, "constraint column count", 30309);
  // Reached only with an accepted count, so a refused one leaves the previous columns in place.
  Columns.clear();
  Columns.reserve(count);
  for (std::int32_t i = 0; i < count; ++i) {
    TQDBConstraintColumn& column = Columns.emplace_back();
    column.ColumnObjectID = ReadElement<std::int32_t>(Stream, 30310);
    column.ColumnName = ReadCountedName(Stream, kReadColumnName);
  }
}

void TQDBConstraintDefUnique::SaveToStream(plat::TStream& Stream) const {
  // Comes first so that a refused name leaves nothing of this definition in the stream.
  CheckStorable();
  TQDBTableConstraintDef::SaveToStream(Stream);
  WriteElement<std::int32_t>(Stream, TableSchemaObjectID(), 30313);
  WriteElement<std::int32_t>(Stream, TableObjectID(), 30314);
  WriteElement<std::int32_t>(Stream, FIndexObjectID, 30318);
  WriteCountedName(Stream, TableSchemaName(), kWriteSchemaName);
  WriteCountedName(Stream, TableName(), kWriteTableName);
  WriteCountedName(Stream, FIndexName, kWriteIndexName);
  WriteElement<std::int32_t>(Stream, std::int32_t(Columns.size()), 30319);
  for (const TQDBConstraintColumn& column : Columns) {
    WriteElement<std::int32_t>(Stream, column.ColumnObjectID, 30320);
    WriteCountedName(Stream, column.ColumnName, kWriteColumnName);
  }
}

}  // namespace qdb
