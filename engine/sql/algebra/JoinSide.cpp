#include "engine/sql/algebra/JoinSide.h"

#include "engine/components/table/QDBTable.h"
#include "engine/sql/operators/QDBAO.h"

namespace qdb {

void TJoinSide::First(TQDBAO& AO, const std::vector<std::int32_t>& KeyColumns) {
  FAO = &AO;
  FAO->First();
  FKeyRead = false;
  FKey.resize(KeyColumns.size());
  FSources.clear();
  for (std::int32_t column : KeyColumns) {
    TKeySource source;
    source.ColumnNo = column;
    std::int32_t fieldNo = column;
    if (FAO->FindFieldSource(column, source.Table, fieldNo, source.DirectAccess))
      source.FieldNo = fieldNo;
    else
      source.Table = nullptr;
    FSources.push_back(source);
  }
}

void TJoinSide::Next() {
  FAO->Next();
  FKeyRead = false;
}

bool TJoinSide::Eof() { return FAO->GetEof(); }

plat::TBookmark TJoinSide::Bookmark() { return FAO->ResultDataset()->GetBookmark(); }

void TJoinSide::GoTo(const plat::TBookmark& Bookmark) {
  FAO->ResultDataset()->GotoBookmark(Bookmark);
  FKeyRead = false;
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
  FKey.resize(FSources.size());
  FKeyRead = false;
}

void TJoinSide::ReadKey() {
  FKeyHasNull = false;
  for (std::size_t i = 0; i < FSources.size(); ++i) {
    const TKeySource& source = FSources[i];
    if (source.Table) {
      source.Table->GetFieldValue(FKey[i], source.FieldNo, source.DirectAccess);
    } else {
      FAO->GetFieldValue(FValue, source.ColumnNo, true, true);
      FKey[i].Assign(FValue, true);
    }
    FKeyHasNull = FKeyHasNull || FKey[i].IsNull();
  }
  FValue.Clear();
  FKeyRead = true;
}

}  // namespace qdb
