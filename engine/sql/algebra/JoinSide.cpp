/*
 * Steps through one join input and serves the key of the row it stands on. First binds the input
 * and resolves the key columns to table fields, so it must come before the other calls. Next and
 * GoTo only mark the key as unread; Key, KeyHasNull and TakeKey read it on demand.
 */
#include "engine/sql/algebra/JoinSide.h"

#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/operators/QDBAO.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

TJoinSide::TJoinSide() = default;
TJoinSide::~TJoinSide() = default;

void TJoinSide::First(TQDBAO& AO, const std::vector<std::int32_t>& KeyColumns) {
  FAO = &AO;
  if (AO.ResultDataset() == nullptr) throw EQDBException(10308, "Nil pointer occured");
  FWalk = std::make_unique<TQDBTableRowWalk>(*AO.ResultDataset());
  FKeyRead = false;
  FKey.resize(KeyColumns.size());
  FKeyFields.clear();
  const bool anyRow = FWalk->First();
  for (std::int32_t column : KeyColumns) {
    const std::int32_t field = FieldOf(column);
    // An input without rows may leave a column unresolved at -1, as no key will be read from it.
    if (field < 0 && anyRow)
      throw EQDBException(10309, "Invalid field link: table name = %s, FieldNo = %d",
                          {AO.ResultDataset()->TableName(), column});
    FKeyFields.push_back(field);
  }
}

void TJoinSide::Stop() { FWalk.reset(); }

void TJoinSide::Next() {
  FWalk->Next();
  FKeyRead = false;
}

void TJoinSide::GoTo(TQDBPageItemID Bookmark) {
  FWalk->GoTo(Bookmark);
  FKeyRead = false;
}

std::int32_t TJoinSide::FieldOf(std::int32_t ColumnNo) const {
  TQDBTable* table = nullptr;
  std::int32_t tableFieldNo = 0;
  bool directAccess = false;
  // A column whose source is another table counts as not found, because the walk covers only the
  // result table.
  if (!FAO->FindFieldSource(ColumnNo, table, tableFieldNo, directAccess) || table != FAO->ResultDataset()) return -1;
  return FWalk->TableFieldNo(tableFieldNo, directAccess);
}

const std::vector<TQDBVariant>& TJoinSide::Key() {
  if (!FKeyRead) ReadKey();
  return FKey;
}

bool TJoinSide::KeyHasNull() {
  if (!FKeyRead) ReadKey();
  return FKeyHasNull;
}

void TJoinSide::TakeKey(std::vector<TQDBVariant>& Into) {
  if (!FKeyRead) ReadKey();
  FKey.swap(Into);
  // Into may have come with any number of values, so the size is restored for ReadKey, which
  // assigns by index. FKey now holds stale values, hence the cleared flag.
  FKey.resize(FKeyFields.size());
  FKeyRead = false;
}

void TJoinSide::ReadKey() {
  // Copied out of the row: a block's key outlives the row it was read from.
  FKeyHasNull = false;
  TQDBVariant field;
  for (std::size_t i = 0; i < FKeyFields.size(); ++i) {
    FWalk->ReadField(field, FWalk->Row(), FKeyFields[i]);
    FKey[i].Assign(field, true);
    FKeyHasNull = FKeyHasNull || FKey[i].IsNull();
  }
  FKeyRead = true;
}

}  // namespace qdb
