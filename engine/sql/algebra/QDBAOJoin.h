#pragma once
// TQDBAOJoin: cross, inner, left, right and full joins, NATURAL and USING, over its two
// children's result tables. With key columns both children are read in ascending key
// order and merged run by run: for a run of equal keys on each side every pair of the
// two runs is tested with the ON condition, a row is padded with nulls only when no
// pair of its run held (an outer side), and a row whose key holds a null matches
// nothing. Without key columns both sides form one run: every pair is tested.
//
// Neither child goes back past the run it stands in: the left child walks its run once,
// the right child walks its run from the run's first row for each left row of the run
// and once more to pad its unmatched rows, so a row that finds no partner costs one
// step and no search. Both children are walked through their result tables' cursors
// (TJoinSide), and their columns are read from the rows the walks stand on.
//
// A key pair of a text and a non-text column is not merged on (the two sides are
// ordered by different rules): it is tested as part of the condition instead.

#include <memory>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/sql/algebra/JoinSide.h"
#include "engine/sql/operators/QDBAO.h"

namespace qdb {

class TQDBFields;

class TQDBAOJoin : public TQDBAO {
public:
  // FieldList1 holds the left-side key columns, FieldList2 the right-side ones;
  // JoinCondition (an outer join's ON condition) is owned by the join. Lists of other
  // lengths raise 10330; a key column found other than once 10331 (left) or 10332
  // (right); both columns of a pair on one side 10334.
  TQDBAOJoin(std::unique_ptr<TQDBAO> LeftChild, std::unique_ptr<TQDBAO> RightChild, TQDBJoinType JoinType,
             bool IsNatural, const TQDBFields* FieldList1, const TQDBFields* FieldList2,
             std::unique_ptr<TQDBExpression> JoinCondition);
  ~TQDBAOJoin() override;

  void Execute(bool IsRootAO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) override;
  void InternalFirst() override;
  void InternalNext() override;
  bool InternalGetEof() override { return FEof; }
  bool IsOuterJoin() const override { return FOuterJoin; }
  bool OuterJoin() const { return FOuterJoin; }
  // While the children are walked, a child column's value comes from the row its walk
  // stands on; other columns as the base reads them.
  void GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool bCopy, bool AccessToHidden) override;

protected:
  // The children's tables do not stand on the rows being joined.
  bool ChildRowsStandInTables() const override { return false; }
  // A child column of a side not read as null is copied from the side's walked row.
  void CopyStoredColumns(const std::vector<std::int32_t>& Columns, TQDBCursor& Row) override;
  // A child column is copied from its walked row as from its table's field.
  bool ColumnStoredExactly(std::int32_t ColumnNo, const TQDBFieldDef& Stored) override;
  void OnMaterialized() override;

private:
  // The side and the field of its result table that column ColumnNo is read from in
  // the current pair; false when it is read otherwise (not a child column, a side
  // read as null, no walk).
  bool WalkedField(std::int32_t ColumnNo, TJoinSide*& Side, std::int32_t& FieldNo);
  void MakeStoredCopies(const std::vector<std::int32_t>& Columns);
  void AddKeyPairs(const TQDBFields& FieldList1, const TQDBFields& FieldList2);
  void PairNaturalColumns();
  // Key pairs of a text and a non-text column become condition pairs.
  void SeparateMixedPairs();
  void OrderChildrenByKeys();
  bool SuppliedBy(std::int32_t ColumnNo, const TQDBAO* Child) const { return FFieldLinks[ColumnNo].AO == Child; }
  // The children's column numbers of the key columns of one side.
  std::vector<std::int32_t> ChildKeyColumns(const std::vector<std::int32_t>& Columns) const;

  // 10328 when two key values cannot be compared.
  TQDBCompareResult CompareKeys(const std::vector<TQDBVariant>& Left, const std::vector<TQDBVariant>& Right);
  // Whether a side's current row belongs to the block (always without keys).
  bool InBlock(TJoinSide& Side);
  // The current pair satisfies the condition pairs and the ON condition.
  bool PairHolds();
  bool LeftOuter() const { return FJoinType == ajtLeftOuter || FJoinType == ajtFullOuter; }
  bool RightOuter() const { return FJoinType == ajtRightOuter || FJoinType == ajtFullOuter; }

  // Starts the next block of rows from the children's positions; false at the end.
  // A row that can match nothing is produced at once (padded) or passed over.
  bool NextBlockOrSingleRow(bool& Produced);
  void StartBlock();
  // The next row of the current block; false when the block is done and both children
  // stand after it.
  bool NextRowOfBlock();
  bool NextPaddedRightRow();
  // The right child's place in its run: whether its row belongs to the run (the first
  // walk finds the run's end by its key), one row on, back to the run's first row.
  bool RightRowInRun();
  void StepRight();
  void RewindRight();

  bool FDekart = false;
  bool FOuterJoin = false;
  bool FInnerJoin = false;
  TQDBJoinType FJoinType;
  std::vector<std::int32_t> FFields1;
  std::vector<std::int32_t> FFields2;
  // Pairs compared as part of the condition rather than merged on.
  std::vector<std::int32_t> FConditionFields1;
  std::vector<std::int32_t> FConditionFields2;
  std::unique_ptr<TQDBExpression> FJoinCondition;
  bool FFieldsLink = false;
  bool FEof = false;

  // The current block: a run of equal keys on each side (without keys, every row).
  TJoinSide FLeft;
  TJoinSide FRight;
  bool FInBlock = false;
  std::vector<TQDBVariant> FBlockKey;
  TQDBPageItemID FRightRunStart;
  std::size_t FRightRow = 0;
  bool FRightRunMeasured = false;
  std::size_t FRightRunLength = 0;
  // Whether each row of the right run found a partner.
  std::vector<bool> FRightMatched;
  bool FLeftRowMatched = false;
  bool FLeftRowPadded = false;
  bool FPaddingRight = false;
  // A row was produced from the right child's current row: it moves on at the next call.
  bool FRightStepPending = false;
  // A single row was produced outside a block: its side moves on at the next call.
  TJoinSide* FAdvancePending = nullptr;
  // Per column, the field of its side's table (WalkedField), kUnresolved until asked.
  std::vector<std::int32_t> FSideFields;
  // How each stored column of the rows of one walk is copied: from its side's walked
  // row (Side set), or by the operator's CopyFieldValue. Made at the walk's first row.
  struct TStoredColumnCopy {
    std::int32_t Column = 0;
    TJoinSide* Side = nullptr;
    const TQDBAO* SideAO = nullptr;
    std::int32_t Field = 0;
  };
  std::vector<TStoredColumnCopy> FStoredCopies;
  bool FStoredCopiesMade = false;
  // A value read linked, copied for a caller that asks for a copy.
  TQDBVariant FLinked;
};

}  // namespace qdb
