/*
 * Evaluates arithmetic operators and numeric functions into the node's own holder. Sums, products,
 * quotients, negation, ABS and SQR copy the first operand into Value and go on working there with
 * the exact helpers. The real functions compute in long double, have the outcome checked by
 * RealResult and store a double. GetDataType answers for the same set of operators, so a new
 * operator needs a case in both switches or an entry in the table of real functions.
 */
#include "engine/sql/nodes/QDBExprNodeArithmetic.h"

#include <cmath>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/nodes/ExactArithmetic.h"
#include "engine/sql/nodes/NumericArguments.h"
#include "engine/sql/nodes/ResultHolder.h"
#include "platform/os/Random.h"

namespace qdb {

namespace {

// The operand a sum subtracts: the child of a negation node, or nothing.
TQDBExprNode* NegatedOperand(TQDBExprNode& Node) {
  auto* arithmetic = dynamic_cast<TQDBExprNodeArithmetic*>(&Node);
  // The difference a - b is held as doADD over a and doSUB over b; for that second child the
  // result is b. Subtracting b directly avoids negating it first: -1 - (-2147483648) is 2147483647
  // and fits 32 bits, while the negation of -2147483648 alone does not.
  if (!arithmetic || arithmetic->Operator != doSUB || arithmetic->Children.size() != 1) return nullptr;
  return arithmetic->Children[0].get();
}

// The functions of one real argument, computed in extended precision.
using TRealFunction = long double (*)(long double);

TRealFunction RealFunctionOf(TQDBDataOperator Operator) {
  // Each lambda selects the long double overload and converts to a plain function pointer. The
  // null result also serves IsRealFunction as the test for membership.
  switch (Operator) {
    case doACOS: return [](long double x) { return std::acos(x); };
    case doASIN: return [](long double x) { return std::asin(x); };
    case doATAN: return [](long double x) { return std::atan(x); };
    case doCOS: return [](long double x) { return std::cos(x); };
    case doSIN: return [](long double x) { return std::sin(x); };
    case doEXP: return [](long double x) { return std::exp(x); };
    case doLOG: return [](long double x) { return std::log(x); };
    case doSQRT: return [](long double x) { return std::sqrt(x); };
    default: return nullptr;
  }
}

bool IsRealFunction(TQDBDataOperator Operator) { return RealFunctionOf(Operator) != nullptr; }

}  // namespace

TQDBVariant* TQDBExprNodeArithmetic::GetDataValue() {
  switch (Operator) {
    case doADD: EvaluateSum(); break;
    case doSUB:
      // The operand belongs to the child's holder, so it is copied before being changed; negating
      // it in place would alter the child's own value.
      CopyIntoResultHolder(Value, *Children[0]->GetDataValue());
      NegateExactly(Value);
      break;
    case doMUL:
      CopyIntoResultHolder(Value, *Children[0]->GetDataValue());
      // Products take any number of operands from left to right, with the intermediate result kept
      // in Value.
      for (std::size_t i = 1; i < Children.size(); ++i) MultiplyExactly(Value, *Children[i]->GetDataValue());
      break;
    case doDIV:
      CopyIntoResultHolder(Value, *Children[0]->GetDataValue());
      DivideExactly(Value, *Children[1]->GetDataValue());
      break;
    case doABS:
      CopyIntoResultHolder(Value, *Children[0]->GetDataValue());
      AbsExactly(Value);
      break;
    case doSQR: {
      // The operand is evaluated once: SQR(RAND(10)) squares one draw.
      const TQDBVariant& operand = *Children[0]->GetDataValue();
      CopyIntoResultHolder(Value, operand);
      MultiplyExactly(Value, operand);
      break;
    }
    case doPOWER: {
      const long double base = Children[0]->GetDataValue()->AsExtended();
      const long double exponent = Children[1]->GetDataValue()->AsExtended();
      // The last argument is true only for zero raised to a negative power, such as POWER(0, -1),
      // which is a pole and not merely a large result. Value is prepared after this check, so an
      // error raised here leaves the holder as it was.
      const double result = RealResult(std::pow(base, exponent), {base, exponent}, base == 0 && exponent < 0);
      PrepareResultHolder(Value, bftDouble);
      Value.SetAsDouble(result);
      break;
    }
    case doCEIL:
    case doFLOOR: {
      const long double x = Children[0]->GetDataValue()->AsExtended();
      // For -2.5, CEIL gives -2 and FLOOR gives -3.
      const std::int32_t result = WholeToInteger(Operator == doCEIL ? std::ceil(x) : std::floor(x));
      PrepareResultHolder(Value, bftSignedInt32);
      Value.SetAsInteger(result);
      break;
    }
    case doSIGN: {
      const long double x = Children[0]->GetDataValue()->AsExtended();
      // A NaN is neither below nor above zero, so without this test its sign would come out as 0.
      if (std::isnan(x)) throw plat::EInvalidOp();
      PrepareResultHolder(Value, bftSignedInt32);
      Value.SetAsInteger(x < 0 ? -1 : x > 0 ? 1 : 0);
      break;
    }
    case doRAND: {
      const std::int32_t bound = RandomBound(*Children[0]->GetDataValue());
      PrepareResultHolder(Value, bftSignedInt32);
      // Every evaluation draws a new number, so a parent that needs the value twice has to
      // evaluate this node once and reuse the result.
      Value.SetAsInteger(plat::Random(bound));
      break;
    }
    case doROUND: EvaluateRound(); break;
    default:
      if (!IsRealFunction(Operator)) RaiseUnknownOperator();
      EvaluateRealFunction();
  }
  return &Value;
}

void TQDBExprNodeArithmetic::EvaluateSum() {
  CopyIntoResultHolder(Value, *Children[0]->GetDataValue());
  // Negations are looked for from the second operand on. A leading one, as in -a + b, has already
  // been evaluated as a node of its own.
  for (std::size_t i = 1; i < Children.size(); ++i) {
    TQDBExprNode& child = *Children[i];
    TQDBExprNode* subtrahend = NegatedOperand(child);
    if (!subtrahend) {
      AddExactly(Value, *child.GetDataValue());
      continue;
    }
    const TQDBVariant& operand = *subtrahend->GetDataValue();
    // On this path the negation node itself is not evaluated, only its operand, so child.Value is
    // not refreshed.
    if (IsWorkedExactly(Value, operand)) {
      SubtractExactly(Value, operand);
      continue;
    }
    if (Value.IsNull() && !Value.IsStringDataType()) continue;  // stays null, whatever is subtracted
    // Other types keep the sum of a negation, with its errors and its nulls
    // ('abc' - NULL is 'abc'); the negation node's holder takes the negated operand.
    CopyIntoResultHolder(child.Value, operand);
    NegateExactly(child.Value);
    AddExactly(Value, child.Value);
  }
}

void TQDBExprNodeArithmetic::EvaluateRealFunction() {
  const long double x = Children[0]->GetDataValue()->AsExtended();
  // LOG(0) is marked as a pole. A negative argument is not, because it lies outside the function's
  // domain.
  const double result = RealResult(RealFunctionOf(Operator)(x), {x}, Operator == doLOG && x == 0);
  PrepareResultHolder(Value, bftDouble);
  Value.SetAsDouble(result);
}

void TQDBExprNodeArithmetic::EvaluateRound() {
  const double x = Children[0]->GetDataValue()->AsDouble();
  if (Children.size() == 1) {
    // Halves go to the even neighbour: ROUND(2.5) gives 2 and ROUND(3.5) gives 4.
    const std::int32_t result = WholeToInteger(RoundDoubleToDecimals(0, rmHalfEven, x));
    PrepareResultHolder(Value, bftSignedInt32);
    Value.SetAsInteger(result);
    return;
  }
  // With a digits argument the result is a double even for 0 digits. GetDataType makes the same
  // distinction by the number of children, so the two must change together.
  const std::int32_t digits = ClampedIntegerArgument(*Children[1]->GetDataValue());
  const TRoundingMode mode =
      Children.size() > 2 ? RoundingModeOfWord(Children[2]->GetDataValue()->AsInteger()) : rmHalfEven;
  const double result = RealResult(RoundDoubleToDecimals(digits, mode, x), {x}, false);
  PrepareResultHolder(Value, bftDouble);
  Value.SetAsDouble(result);
}

TQDBAdvancedFieldType TQDBExprNodeArithmetic::GetDataType() {
  switch (Operator) {
    case doADD:
    case doMUL:
    case doDIV: return TQDBExprNode::GetDataType();
    // These three work in a copy of their operand, so they report the operand's type.
    case doSUB:
    case doABS:
    case doSQR: return Children[0]->GetDataType();
    case doPOWER: return aftDouble;
    case doCEIL:
    case doFLOOR:
    case doSIGN:
    case doRAND: return aftInteger;
    case doROUND: return Children.size() == 1 ? aftInteger : aftDouble;
    default:
      if (!IsRealFunction(Operator)) RaiseUnknownOperator();
      return aftDouble;
  }
}

void TQDBExprNodeArithmetic::RaiseUnknownOperator() const {
  throw EQDBException(30121, "Unknown operator: '%s'", {OperatorToText(Operator)});
}

}  // namespace qdb
