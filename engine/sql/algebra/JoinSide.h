#pragma once
// TJoinSide: one input of a merge join, walked through its result table's cursor
// (TQDBTableRowWalk), not through the table's dataset: the join reads the input's
// columns from the row the walk stands on. The key of the current row is read once
// per row into values kept from row to row (a fixed-size value reuses its buffer), and
// forgotten whenever the input moves.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/algebra/TableRowWalk.h"

namespace qdb {

class TQDBAO;
class TQDBCursor;

class TJoinSide {
public:
  TJoinSide();
  ~TJoinSide();
  TJoinSide(const TJoinSide&) = delete;
  TJoinSide& operator=(const TJoinSide&) = delete;

  // The input, its key columns (the input's own column numbers), and its first row.
  // The input's rows are stored already; 10308 when it has no open result table, 10309
  // when a key column is not held in it.
  void First(TQDBAO& AO, const std::vector<std::int32_t>& KeyColumns);
  void Next();
  bool Eof() const { return FWalk->AtEnd(); }
  TQDBPageItemID Bookmark() const { return FWalk->RecordID(); }
  void GoTo(TQDBPageItemID Bookmark);
  // The walk stands on the input's rows (from First until Stop).
  bool Walking() const { return FWalk != nullptr; }
  void Stop();

  // The current row's key values, and whether one of them is null.
  const std::vector<TQDBVariant>& Key();
  bool KeyHasNull();
  // Hands the current row's key to Into by swapping the two (no data copied); Into's
  // old values become this side's buffers for the next row.
  void TakeKey(std::vector<TQDBVariant>& Into);

  // The field of the input's result table that holds the input's column ColumnNo, or
  // -1 when none does (an expression, or an input without rows).
  std::int32_t FieldOf(std::int32_t ColumnNo) const;
  // Field FieldNo (FieldOf's answer) of the current row: linked to the row (valid until
  // the walk moves), or copied into Dest's current record.
  void ReadField(TQDBVariant& Value, std::int32_t FieldNo) { FWalk->ReadField(Value, FWalk->Row(), FieldNo); }
  void CopyField(std::int32_t FieldNo, std::int32_t DestFieldNo, TQDBCursor& Dest) {
    FWalk->CopyField(FieldNo, DestFieldNo, Dest);
  }

private:
  void ReadKey();

  TQDBAO* FAO = nullptr;
  std::unique_ptr<TQDBTableRowWalk> FWalk;
  std::vector<std::int32_t> FKeyFields;
  std::vector<TQDBVariant> FKey;
  bool FKeyRead = false;
  bool FKeyHasNull = false;
};

}  // namespace qdb
