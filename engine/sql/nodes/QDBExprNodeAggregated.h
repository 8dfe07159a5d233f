#pragma once
// TQDBExprNodeAggregated: COUNT(*), COUNT, SUM, AVG, MIN and MAX over the rows of a
// group. The grouping operator drives it: Init at the start of every group, Accumulate
// once per input row (the argument evaluated on that row), then GetDataValue for the
// group's row; SetCountAll gives COUNT(*) a row count without a scan.
//
// SUM over integers adds in 64 bits whatever the argument's width and raises the
// platform's integer overflow beyond; with DISTINCT, COUNT, SUM and AVG take every
// non-null value once per group (equal as grouping compares: nulls aside, two-valued
// and case-sensitive). MIN and MAX are the same with or without DISTINCT.

#include <cstdint>
#include <set>

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeAggregated : public TQDBExprNode {
public:
  // COUNT(*): no argument.
  explicit TQDBExprNodeAggregated(TQDBDataOperator Op);
  // The forms with an argument, which becomes the only child.
  TQDBExprNodeAggregated(TQDBDataOperator Op, bool Distinct, TNodePtr Node);

  // COUNT and COUNT(*): the count as a 32-bit integer (0 for an empty group). AVG: the
  // sum divided by the count as doubles. SUM, MIN, MAX: the running result. AVG, SUM,
  // MIN and MAX give null for an empty group or one of nulls only.
  TQDBVariant* GetDataValue() override;
  bool IsAggregated() override { return true; }
  bool IsAggregatedCountAll() override { return Operator == doCOUNTALL; }
  // Starts a new group; the argument is not visited.
  void Init() override;
  // Takes the argument's value on the current row into the group. A non-numeric value
  // raises 30132 (SUM) or 30133 (AVG) "Not numeric argument in numeric operator '%s'";
  // an operator that is no aggregate raises 30134 "Unknown operator: '%s'".
  void Accumulate() override;
  void SetCountAll(std::int32_t RecordCount) override { count = RecordCount; }
  // SUM: the argument's type when real or currency, else aftLargeint; AVG: aftDouble;
  // MIN and MAX: the argument's type; COUNT and COUNT(*): aftInteger; a missing
  // argument: aftUnknown.
  TQDBAdvancedFieldType GetDataType() override;
  // MIN and MAX: the argument's size; 0 for the others.
  std::int32_t GetDataSize() override;
  // Only under a grouping operator, whose current child row the argument reads; then
  // whether the argument can be bound there.
  bool CanBeAssigned(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor, bool ForHavingClause) override;
  bool CanBeUsedInGroupBy(const std::string&) override { return true; }

  // Rows counted in the current group (COUNT, COUNT(*), AVG).
  std::int32_t count = 0;
  // DISTINCT was written in the call.
  bool distinct = false;
  // The running sum of AVG, as a double.
  TQDBVariant AvgSum;

private:
  struct TGroupOrder {
    bool operator()(const TQDBVariant& Left, const TQDBVariant& Right) const;
  };

  TQDBExprNode* Argument() const { return Children.empty() ? nullptr : Children.front().get(); }
  // With DISTINCT: whether Argument was seen in this group already; remembers it.
  bool IsRepeat(const TQDBVariant& Argument);
  void AddToSum(const TQDBVariant& Argument);
  void AddToAverage(const TQDBVariant& Argument);
  // MIN (Wanted cmprLower) and MAX (cmprGreater).
  void KeepExtreme(const TQDBVariant& Argument, TQDBCompareResult Wanted);
  // The plain integer sum goes into Value, where the sum goes on.
  void MovePlainSumIntoValue();

  // The group's distinct values so far (DISTINCT only).
  std::set<TQDBVariant, TGroupOrder> FSeenValues;
  // An integer argument widened to 64 bits.
  TQDBVariant FWideArgument{bftSignedInt64};
  // SUM over integers only, so far: the sum is kept here rather than in Value (which
  // GetDataValue sets from it) until it would overflow or a non-integer comes.
  bool FSumIsPlain = false;
  std::int64_t FPlainSum = 0;
};

}  // namespace qdb
