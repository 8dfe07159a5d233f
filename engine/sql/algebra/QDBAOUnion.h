#pragma once
// TQDBAOUnion: UNION, INTERSECT and EXCEPT, each with or without ALL, pairing the
// children's result columns by position, by equal name (CORRESPONDING) or by a list
// (CORRESPONDING BY). Its columns point straight at a child's result table: the left
// one's, and the right one's while a right row is current. UNION ALL stores every left
// row, then every right row; UNION the same with each repeated row stored once;
// INTERSECT (EXCEPT) each left row that has (has no) equal right row, every repeat with
// ALL, each row once without. Rows compare over the paired columns, two nulls equal.
//
// The children are executed in the constructor, under the statement's shared locks,
// which the constructor takes (20225 "Table is locked" when one is not obtained). UNION
// ALL keeps every column pair; the operations that compare rows leave out pairs of
// BLOB, bytes, graphic and GUID columns and refuse a pair of a text and a non-text
// column (10335).

#include <memory>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/sql/algebra/RowSet.h"
#include "engine/sql/operators/QDBAO.h"

namespace qdb {

class TQDBFields;

class TQDBAOUnion : public TQDBAO {
public:
  // bDistinct: ALL is absent. FieldList: the CORRESPONDING BY names (nullptr when none
  // was given; an empty one raises 10337); no pair at all raises 10339.
  TQDBAOUnion(std::unique_ptr<TQDBAO> LeftChild, std::unique_ptr<TQDBAO> RightChild, TQDBUnionType UnionType,
              TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor, bool IsCorresponding, bool bDistinct,
              const TQDBFields* FieldList);

  void InternalFirst() override;
  void InternalNext() override;
  bool InternalGetEof() override;
  bool KeepsConditionsAbove() const override { return true; }

protected:
  bool UsesDirectAccess() const override { return !FIsRootAO && FHasSetResultFields; }
  // A column reads the left child's field, then the right child's: both must be stored
  // exactly.
  bool ColumnStoredExactly(std::int32_t ColumnNo, const TQDBFieldDef& Stored) override;

private:
  void AddPair(std::int32_t LeftField, std::int32_t RightField, bool Compared);
  // The paired values of a child's current row.
  std::vector<TQDBVariant> PairedValues(TQDBTable& Table, const std::vector<std::int32_t>& Fields);
  // INTERSECT and EXCEPT: the left row qualifies by the right rows.
  bool LeftRowQualifies();
  void SkipToQualifyingLeftRow();
  void ShowSide(bool Left);

  TQDBUnionType FUnionType;
  std::vector<std::int32_t> FFields1;
  std::vector<std::int32_t> FFields2;
  bool FShowLeft = true;
  TQDBRowSet FRightRows;
};

}  // namespace qdb
