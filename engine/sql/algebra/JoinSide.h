#pragma once
// TJoinSide: one input of a merge join, walked through its result table. The key of
// its current row is read once per row, straight from the table field that holds each
// key column, into values kept from row to row (a fixed-size value reuses its buffer),
// and forgotten whenever the input moves.

#include <cstdint>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "platform/data/DataSetTypes.h"

namespace qdb {

class TQDBAO;
class TQDBTable;

class TJoinSide {
public:
  // The input, its key columns (the input's own column numbers), and its first row.
  // The input's rows are stored already.
  void First(TQDBAO& AO, const std::vector<std::int32_t>& KeyColumns);
  void Next();
  bool Eof();
  plat::TBookmark Bookmark();
  void GoTo(const plat::TBookmark& Bookmark);

  // The current row's key values, and whether one of them is null.
  const std::vector<TQDBVariant>& Key();
  bool KeyHasNull();
  // Hands the current row's key to Into by swapping the two (no data copied); Into's
  // old values become this side's buffers for the next row.
  void TakeKey(std::vector<TQDBVariant>& Into);

private:
  // Where a key column's value lies: the table and field, or no table (then it is read
  // through the input's column services).
  struct TKeySource {
    std::int32_t ColumnNo = 0;
    TQDBTable* Table = nullptr;
    std::int32_t FieldNo = 0;
    bool DirectAccess = false;
  };

  void ReadKey();

  TQDBAO* FAO = nullptr;
  std::vector<TKeySource> FSources;
  std::vector<TQDBVariant> FKey;
  bool FKeyRead = false;
  bool FKeyHasNull = false;
  TQDBVariant FValue;
};

}  // namespace qdb
