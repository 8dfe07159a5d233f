/*
 * Computes aggregates one row at a time, keeping only running state instead of the rows.
 * Accumulate evaluates the single argument and dispatches on the operator to a counter, a sum, an
 * average or an extreme; GetDataValue turns that state into the result holder. A SUM lives in one
 * of two places: in FPlainSum while FSumIsPlain is set, otherwise in Value, and within a group it
 * moves only from the first to the second. DISTINCT filters values through a set before they reach
 * COUNT, SUM or AVG.
 */
#include "engine/sql/nodes/QDBExprNodeAggregated.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/nodes/ExactArithmetic.h"
#include "engine/sql/nodes/ResultHolder.h"
#include "engine/sql/operators/QDBAO.h"

namespace qdb {
namespace {

constexpr const char* NotNumeric = "Not numeric argument in numeric operator '%s'";

bool IsIntegerValue(const TQDBVariant& Value) {
  // This relies on the enumeration order: whatever lies between the two bounds is summed as an
  // integer through AsInt64.
  const TQDBBaseFieldType type = Value.DataType();
  return (type >= bftSignedInt8 && type <= bftUnsignedInt32);
}

}  // namespace

TQDBExprNodeAggregated::TQDBExprNodeAggregated(TQDBDataOperator Op) : TQDBExprNode(Op, false, false) {}

TQDBExprNodeAggregated::TQDBExprNodeAggregated(TQDBDataOperator Op, bool Distinct, TNodePtr Node)
    : TQDBExprNode(Op, std::move(Node), false, false), distinct(Distinct) {}

bool TQDBExprNodeAggregated::TGroupOrder::operator()(const TQDBVariant& Left, const TQDBVariant& Right) const {
  // The set needs a strict order, so only "lower" counts as true; two values of which neither is
  // lower than the other are one entry.
  return Left.Compare(Right, false, false, false) == cmprLower;
}

void TQDBExprNodeAggregated::Init() {
  count = 0;
  // A null Value is how AddToSum and KeepExtreme recognise the first value of a group, so a result
  // left over from the previous group would be carried into this one. FPlainSum needs no reset,
  // because it is written whenever FSumIsPlain is turned on.
  Value.Clear();
  AvgSum.Clear();
  FSeenValues.clear();
  FSumIsPlain = false;
}

void TQDBExprNodeAggregated::Accumulate() {
  static const TQDBVariant NoArgument;
  TQDBExprNode* argument = Argument();
  const TQDBVariant& value = argument ? *argument->GetDataValue() : NoArgument;
  switch (Operator) {
    case doCOUNTALL: ++count; return;
    case doCOUNT:
      // The null test comes first, so nulls are neither counted nor entered in the set of seen
      // values; SUM and AVG below keep the same order.
      if (!value.IsNull() && !IsRepeat(value)) ++count;
      return;
    case doSUM:
      if (!value.IsNull() && !IsRepeat(value)) AddToSum(value);
      return;
    case doAVG:
      if (!value.IsNull() && !IsRepeat(value)) AddToAverage(value);
      return;
    case doMIN: return KeepExtreme(value, cmprLower);
    case doMAX: return KeepExtreme(value, cmprGreater);
    default: throw EQDBException(30134, "Unknown operator: '%s'", {OperatorToText(Operator)});
  }
}

bool TQDBExprNodeAggregated::IsRepeat(const TQDBVariant& Argument) {
  if (!distinct) return false;
  if (FSeenValues.find(Argument) != FSeenValues.end()) return true;
  // The set needs a copy of its own, since the argument's holder is rewritten on the next row.
  // Looking the value up first spares repeats that copy.
  TQDBVariant copy;
  copy.Assign(Argument, true);
  FSeenValues.insert(std::move(copy));
  return false;
}

void TQDBExprNodeAggregated::AddToSum(const TQDBVariant& Argument) {
  if (!Argument.IsNumericDataType()) throw EQDBException(30132, NotNumeric, {std::string("SUM")});
  if (IsIntegerValue(Argument)) {
    const std::int64_t addend = Argument.AsInt64();
    std::int64_t sum = 0;
    // Value can be null while a plain sum is running as well, so both tests are needed to
    // recognise the first value of the group.
    if (!FSumIsPlain && Value.IsNull()) {
      FSumIsPlain = true;
      FPlainSum = addend;
      return;
    }
    // The addition goes into a separate variable, so when it overflows, as for 9223372036854775807
    // plus 1, FPlainSum still holds the sum without this row and can be moved on intact.
    if (FSumIsPlain && !__builtin_add_overflow(FPlainSum, addend, &sum)) {
      FPlainSum = sum;
      return;
    }
    // Beyond 64 bits (or after a non-integer): the exact addition raises or goes on.
    MovePlainSumIntoValue();
    // This must follow the move, which uses the same holder for the old sum; set earlier, the new
    // value would be overwritten and the old sum added twice.
    FWideArgument.SetAsInt64(addend);
    AddExactly(Value, FWideArgument);
    return;
  }
  // For 1, 2 and 2.5 the plain sum 3 goes into Value here, and 2.5 is then added to it.
  MovePlainSumIntoValue();
  if (Value.IsNull())
    CopyIntoResultHolder(Value, Argument);
  else
    Value.Add(Argument);
}

void TQDBExprNodeAggregated::MovePlainSumIntoValue() {
  if (!FSumIsPlain) return;
  FSumIsPlain = false;
  FWideArgument.SetAsInt64(FPlainSum);
  CopyIntoResultHolder(Value, FWideArgument);
}

void TQDBExprNodeAggregated::AddToAverage(const TQDBVariant& Argument) {
  if (!Argument.IsNumericDataType()) throw EQDBException(30133, NotNumeric, {std::string("AVG")});
  if (AvgSum.IsNull()) {
    AvgSum.Assign(Argument, true);
    // The cast makes the running sum a double from the first value on, whatever type the argument
    // has.
    AvgSum.Cast(bftDouble);
  } else {
    AvgSum.Add(Argument);
  }
  // Only values that entered the sum are counted: 1, 2 and null give a sum of 3 and a count of 2,
  // so the average is 1.5.
  ++count;
}

void TQDBExprNodeAggregated::KeepExtreme(const TQDBVariant& Argument, TQDBCompareResult Wanted) {
  // The first value is taken without comparison, even a null, which leaves Value null for the next
  // row to fill. Later nulls are skipped, and an equal value does not replace the one held.
  if (!Value.IsNull()) {
    if (Argument.IsNull() || Argument.Compare(Value, true, true, false) != Wanted) return;
  }
  CopyIntoResultHolder(Value, Argument);
}

TQDBVariant* TQDBExprNodeAggregated::GetDataValue() {
  switch (Operator) {
    case doCOUNT:
    case doCOUNTALL:
      PrepareResultHolder(Value, bftSignedInt32);
      Value.SetAsInteger(count);
      break;
    case doAVG:
      if (count == 0 || AvgSum.IsNull()) {
        Value.Clear(bftDouble);
      } else {
        // The division works on a copy, so AvgSum stays a sum and the result can be read more than
        // once.
        CopyIntoResultHolder(Value, AvgSum);
        TQDBVariant divisor(bftDouble);
        divisor.SetAsDouble(count);
        Value.Division(divisor);
      }
      break;
    case doSUM:
      // FSumIsPlain stays set, so reading the result does not end the plain sum, and further rows
      // can still be added to it.
      if (FSumIsPlain) {
        FWideArgument.SetAsInt64(FPlainSum);
        CopyIntoResultHolder(Value, FWideArgument);
      }
      break;
    default: break;
  }
  return &Value;
}

TQDBAdvancedFieldType TQDBExprNodeAggregated::GetDataType() {
  if (Operator == doCOUNT || Operator == doCOUNTALL) return aftInteger;
  TQDBExprNode* argument = Argument();
  if (!argument) return aftUnknown;
  switch (Operator) {
    case doAVG: return aftDouble;
    case doMIN:
    case doMAX: return argument->GetDataType();
    case doSUM: {
      const TQDBAdvancedFieldType type = argument->GetDataType();
      const bool real = type == aftSingle || type == aftDouble || type == aftExtended || type == aftCurrency;
      return real ? type : aftLargeint;
    }
    default: return aftUnknown;
  }
}

std::int32_t TQDBExprNodeAggregated::GetDataSize() {
  TQDBExprNode* argument = Argument();
  if (argument && (Operator == doMIN || Operator == doMAX)) return argument->GetDataSize();
  return 0;
}

bool TQDBExprNodeAggregated::CanBeAssigned(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor, bool) {
  if (!AO || !AO->IsGroupingOperator()) return false;
  // The argument is asked with false whatever the caller passed, because it is read from the
  // grouping operator's input rows and not from the grouped result.
  return TQDBExprNode::CanBeAssigned(AO, ParentQueryAO, ParentCursor, false);
}

}  // namespace qdb
