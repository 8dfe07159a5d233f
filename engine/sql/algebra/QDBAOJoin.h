#pragma once
// TQDBAOJoin: cross, inner, left, right and full joins, NATURAL and USING, over its two
// children's result tables. With key columns both children are read in ascending key
// order and merged run by run: for a run of equal keys on each side every pair of the
// two runs is tested with the ON condition, a row is padded with nulls only when no
// pair of its run held (an outer side), and a row whose key holds a null matches
// nothing. Without key columns both sides form one run: every pair is tested.
//
// A key pair of a text and a non-text column is not merged on (the two sides are
// ordered by different rules): it is tested as part of the condition instead.

#include <memory>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/sql/operators/QDBAO.h"
#include "platform/data/DataSetTypes.h"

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

private:
  struct TSide {
    TQDBAO* AO = nullptr;
    // The current run's rows, and the position after the run (empty: the end).
    std::vector<plat::TBookmark> Run;
    plat::TBookmark After;
    bool AfterIsEnd = false;
    // Whether each row of the run found a partner.
    std::vector<bool> Matched;
  };

  void AddKeyPairs(const TQDBFields& FieldList1, const TQDBFields& FieldList2);
  void PairNaturalColumns();
  // Key pairs of a text and a non-text column become condition pairs.
  void SeparateMixedPairs();
  void OrderChildrenByKeys();
  bool SuppliedBy(std::int32_t ColumnNo, const TQDBAO* Child) const { return FFieldLinks[ColumnNo].AO == Child; }

  // The current row's key values of a side; whether one of them is null.
  std::vector<TQDBVariant> KeyValues(TQDBAO& Side, const std::vector<std::int32_t>& Columns, bool& HasNull);
  // 10328 when two key values cannot be compared.
  TQDBCompareResult CompareKeys(const std::vector<TQDBVariant>& Left, const std::vector<TQDBVariant>& Right);
  // The side's rows from the current one while their key equals Key (all rows without
  // keys); the side then stands after them.
  void ReadRun(TSide& Side, const std::vector<std::int32_t>& Columns, const std::vector<TQDBVariant>* Key);
  void GoTo(TSide& Side, const plat::TBookmark& Bookmark);
  void LeaveRun(TSide& Side);
  // The current pair satisfies the condition pairs and the ON condition.
  bool PairHolds();
  // Starts the next block of rows from the children's positions; false at the end.
  // A row that can match nothing is produced at once (padded) or passed over.
  bool NextBlockOrSingleRow(bool& Produced);
  // The next row of the current block; false when the block is done.
  bool NextRowOfBlock();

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

  // Run-by-run state.
  TSide FLeft;
  TSide FRight;
  bool FInBlock = false;
  std::size_t FLeftRow = 0;
  std::size_t FRightRow = 0;
  bool FLeftRowMatched = false;
  std::size_t FPaddedRightRow = 0;
  // A single row was produced outside a block: its side moves on at the next call.
  TQDBAO* FAdvancePending = nullptr;
};

}  // namespace qdb
