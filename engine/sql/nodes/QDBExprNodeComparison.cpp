/*
 * Evaluates a comparison of two operands, or of a value with a quantified subquery, and tells the
 * search planner when an index can serve it. GetDataValue orders the operands and lets Holds turn
 * the order into true or false. For planning, GetFieldAndConstNodes splits the operands into a
 * column and a constant, and CanUseIndex judges whether that constant can serve as a key.
 * AddAsIndexScanCondition then starts a scan condition, and ExtendIndexScanCondition adds a
 * further column to one. The split may switch the node to ignoring case, so planning can affect
 * later evaluation.
 */
#include "engine/sql/nodes/QDBExprNodeComparison.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/foundation/containers/QDBIntegerArray.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/foundation/values/QDBResultDataType.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/sql/nodes/QDBIndexScanConditions.h"
#include "engine/sql/nodes/QDBLogicalValue.h"
#include "engine/sql/nodes/QDBSubqueryNode.h"
#include "engine/sql/operators/QDBAO.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "platform/rtl/Exception.h"

namespace qdb {

namespace {

// Relies on the comparison operators being neighbours in the enumeration, doEQ first and doLE
// last.
bool IsComparison(TQDBDataOperator Operator) { return Operator >= doEQ && Operator <= doLE; }

// Names the accepted orders one by one, so a result that is none of lower, equal or greater fails
// every operator, doNE included.
bool Holds(TQDBDataOperator Operator, TQDBCompareResult Result) {
  switch (Operator) {
    case doEQ: return Result == cmprEqual;
    case doNE: return Result == cmprLower || Result == cmprGreater;
    case doGT: return Result == cmprGreater;
    case doLT: return Result == cmprLower;
    case doGE: return Result == cmprEqual || Result == cmprGreater;
    case doLE: return Result == cmprEqual || Result == cmprLower;
    default: throw EQDBException(30117, "Unknown operator: '%s'", {OperatorToText(Operator)});
  }
}

// The search condition of a comparison with the field on the left.
TQDBSearchCondition SearchConditionOf(TQDBDataOperator Operator, bool Descending) {
  // On a descending column larger values come first, so f > 5 looks for keys that sort lower than
  // 5. doNE gets scNone, as its rows lie on both sides of the key.
  switch (Operator) {
    case doEQ: return scEqual;
    case doGT: return Descending ? scLower : scGreater;
    case doLT: return Descending ? scGreater : scLower;
    case doGE: return Descending ? scLowerEqual : scGreaterEqual;
    case doLE: return Descending ? scGreaterEqual : scLowerEqual;
    default: return scNone;
  }
}

// Numbers, text, dates and times, logical values; every other type is a kind of its own.
int TypeKind(TQDBBaseFieldType Type) {
  if (IsNumericBaseFieldType(Type)) return 1;
  if (IsStringBaseFieldType(Type)) return 2;
  if (IsDateTimeBaseFieldType(Type)) return 3;
  if (Type == bftLogical) return 4;
  return 5 + Type;
}

// Two non-null 32-bit integers, days or times of one type, the commonest filter
// operands: ordered straight from their bytes, as the general comparison orders them.
bool TryOrderWords(const TQDBVariant& Left, const TQDBVariant& Right, TQDBCompareResult& Result) {
  const TQDBBaseFieldType type = Left.DataType();
  if (type != Right.DataType() || (type != bftSignedInt32 && type != bftDate && type != bftTime)) return false;
  // Nulls go to the general comparison, which is given the null logic in force.
  if (Left.IsNull() || Right.IsNull() || Left.DataSize() != 4 || Right.DataSize() != 4) return false;
  std::int32_t left, right;
  std::memcpy(&left, Left.pData(), sizeof left);
  std::memcpy(&right, Right.pData(), sizeof right);
  Result = left < right ? cmprLower : (left > right ? cmprGreater : cmprEqual);
  return true;
}

bool IsIntegerBaseFieldType(TQDBBaseFieldType Type) { return Type >= bftSignedInt8 && Type <= bftUnsignedInt32; }

// Whether no integer next to Key (of an integer type) compares equal to Constant as
// Key does. A LARGEINT beyond 2^53 compared with a real is compared as a double, which
// it shares with its neighbours: one key would then miss rows the comparison accepts,
// and a key range would hold rows it refuses.
bool KeyStandsAlone(const TQDBVariant& Key, const TQDBVariant& Constant) {
  const std::int64_t key = Key.AsInt64();
  // For the key 9007199254740992 (2^53) against the same number as a real, the neighbour
  // 9007199254740993 rounds to that double too and compares equal, so the answer is false.
  for (const std::int64_t step : {std::int64_t{-1}, std::int64_t{1}}) {
    // At either end of the 64-bit range key + step would overflow, and there is no neighbour to
    // test.
    if (key == (step < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max()))
      continue;
    try {
      TQDBVariant neighbour;
      neighbour.SetAsInt64(key + step);
      neighbour.Cast(Key.DataType());
      if (neighbour.Compare(Constant, false, false, false) == cmprEqual) return false;
    } catch (const plat::Exception&) {
      // No value of the column's type lies there.
    }
  }
  return true;
}

bool IsAnsiTextColumn(TQDBAdvancedFieldType Type) { return Type == aftChar || Type == aftString || Type == aftGuid; }

// Looks at direct children only, from the right, so of two matching operands the second wins.
template <class Node>
Node* LastChildOfKind(const std::vector<TQDBExprNode::TNodePtr>& Children) {
  for (auto child = Children.rbegin(); child != Children.rend(); ++child)
    if (auto* node = dynamic_cast<Node*>(child->get())) return node;
  return nullptr;
}

}  // namespace

TQDBExprNodeComparison::TQDBExprNodeComparison(TQDBDataOperator Op, TNodePtr Node1, TNodePtr Node2,
                                               bool TrueFalseNullLogic, bool CaseInsensitive, bool PartialKey)
    : TQDBExprNodeComparison(Op, qUNDEFINED, std::move(Node1), std::move(Node2), TrueFalseNullLogic,
                             CaseInsensitive, PartialKey) {}

TQDBExprNodeComparison::TQDBExprNodeComparison(TQDBDataOperator Op, TQDBQuantifier Quantifier, TNodePtr Node1,
                                               TNodePtr Node2, bool TrueFalseNullLogic, bool CaseInsensitive,
                                               bool PartialKey)
    : TQDBExprNode(Op, std::move(Node1), std::move(Node2), CaseInsensitive, PartialKey),
      F3ValueLogic(TrueFalseNullLogic),
      FQuantifier(Quantifier) {
  Value.Clear(bftLogical);
}

// Only a bare column counts here: under UPPER or LOWER the field is a grandchild, and the constant
// keeps its type.
void TQDBExprNodeComparison::AdjustConstantTypes() {
  const auto* field = LastChildOfKind<TQDBExprNodeField>(Children);
  auto* constant = LastChildOfKind<TQDBExprNodeConst>(Children);
  if (field == nullptr || constant == nullptr || !IsAnsiTextColumn(field->FieldType())) return;
  // A character the code page lacks would turn into "?" and match a stored "?".
  constant->Value.TryToReduceWideStringToAnsiString();
}

TQDBVariant* TQDBExprNodeComparison::GetDataValue() {
  const TQDBVariant& left = *Children[0]->GetDataValue();
  bool result;
  if (FQuantifier != qUNDEFINED) {
    // A quantified comparison leaves the work over the subquery's rows to the subquery node;
    // another kind of second child is an error.
    auto* subquery = dynamic_cast<TQDBSubqueryNode*>(Children[1].get());
    if (subquery == nullptr) throw EQDBException(30117, "Unknown operator: '%s'", {OperatorToText(Operator)});
    result = subquery->QuantifiedCompare(Operator, FQuantifier, left);
  } else {
    const TQDBVariant& right = *Children[1]->GetDataValue();
    TQDBCompareResult order;
    if (!TryOrderWords(left, right, order)) order = left.Compare(right, F3ValueLogic, FCaseInsensitive, FPartialKey);
    result = Holds(Operator, order);
  }
  SetLogical(Value, result);
  return &Value;
}

// Sees through one UPPER or LOWER: UPPER(f) gives f, while UPPER(LOWER(f)) gives nullptr.
TQDBExprNodeField* TQDBExprNodeComparison::GetFieldNode(TQDBExprNode* Node) {
  if (auto* field = dynamic_cast<TQDBExprNodeField*>(Node)) return field;
  if (Node == nullptr || (Node->Operator != doUPPER && Node->Operator != doLOWER) || Node->Children.empty())
    return nullptr;
  return dynamic_cast<TQDBExprNodeField*>(Node->Children[0].get());
}

// Either output may come back as nullptr, so callers test both. The right operand is preferred as
// the constant, and the left is tried only if the right cannot be one.
void TQDBExprNodeComparison::GetFieldAndConstNodes(TQDBExprNodeField*& FieldNode, TQDBExprNode*& ConstNode) {
  FieldNode = nullptr;
  ConstNode = nullptr;
  if (Children.size() < 2) return;
  if (CanUseNodeAsConst(Children[1].get()))
    ConstNode = Children[1].get();
  else if (CanUseNodeAsConst(Children[0].get()))
    ConstNode = Children[0].get();
  for (const TNodePtr& operand : Children) {
    if (!CanUseNodeAsField(operand.get())) continue;
    if (auto* field = dynamic_cast<TQDBExprNodeField*>(operand.get())) {
      FieldNode = field;
      continue;
    }
    if (ConstNode == nullptr) continue;
    // UPPER(f) = 'ABC' finds the same rows as f = 'ABC' ignoring case; UPPER(f) = 'Abc'
    // finds none, which no key range expresses.
    const auto* constant = dynamic_cast<const TQDBExprNodeConst*>(ConstNode);
    // The letters can be checked only in a TQDBExprNodeConst; with another kind of constant side,
    // UPPER or LOWER of a column gets no key.
    const bool caseMatches = constant != nullptr && (operand->Operator == doUPPER ? constant->IsUpperCase()
                                                                                  : constant->IsLowerCase());
    if (!caseMatches) {
      FieldNode = nullptr;
      ConstNode = nullptr;
      return;
    }
    // The flag stays set after planning. Evaluation then ignores case as well, with the same
    // outcome, because the constant's case is known to match the function.
    FCaseInsensitive = true;
    FieldNode = GetFieldNode(operand.get());
  }
}

bool TQDBExprNodeComparison::CanUseIndex(std::int32_t IndexColumnNo, TQDBSearchCondition ConditionSearchOperator,
                                         const TQDBIndexDef& IndexDef, std::int32_t SessionID) {
  // The split must come first: it may set FCaseInsensitive, which is compared below with the case
  // setting of a text column in the index.
  TQDBExprNodeField* field = nullptr;
  TQDBExprNode* constant = nullptr;
  GetFieldAndConstNodes(field, constant);
  if (field == nullptr || constant == nullptr) return false;
  if (!NamesIndexColumn(*field, IndexDef, IndexColumnNo)) return false;
  if (IndexColumnNo == 0 && IsOtherSessionsIndex(IndexDef, SessionID)) return false;
  const TQDBBaseFieldType fieldType = field->BaseFieldType();
  if (IsBlobBaseFieldType(fieldType)) return false;
  const bool isText = IsStringBaseFieldType(fieldType);
  if (isText && IndexDef.GetColumn(IndexColumnNo).CaseInsensitive != FCaseInsensitive) return false;
  if (FPartialKey) return false;
  if (!IsComparison(Operator) || Operator == doNE) return false;
  // A text constant must be smaller than the column: with a field size of 10, a constant of size 9
  // passes and one of size 10 does not.
  if (isText && constant->GetDataSize() >= field->FieldSize()) return false;
  // Further columns only narrow equal keys: on an index over (a, b), a = 1 AND b = 2 can use both
  // columns, a > 1 AND b = 2 only the first.
  if (IndexColumnNo > 0 && (ConditionSearchOperator != scEqual || Operator != doEQ)) return false;
  return ConstantIsSeekable(*field, *constant);
}

bool TQDBExprNodeComparison::ConstantIsSeekable(const TQDBExprNodeField& Field, TQDBExprNode& Constant) {
  const TQDBVariant& value = *Constant.GetDataValue();
  // Under three-valued logic a comparison with null accepts no row, so there is no key to seek;
  // under two-valued logic null can be one.
  if (value.IsNull()) return !F3ValueLogic;
  const TQDBBaseFieldType fieldType = Field.BaseFieldType();
  const TQDBBaseFieldType comparedAs = GetResultDataType(fieldType, value.DataType(), true);
  // The index is sorted by the column's type. A comparison made in another kind could follow
  // another order: as text, 10 comes before 9.
  if (TypeKind(comparedAs) != TypeKind(fieldType)) return false;
  try {
    TQDBVariant key;
    key.Assign(value, true);
    key.Cast(fieldType);
    if (key.Compare(value, false, false, false) != cmprEqual) return false;
    // Integers compared as integers are compared exactly.
    return !IsIntegerBaseFieldType(fieldType) || IsIntegerBaseFieldType(comparedAs) || KeyStandsAlone(key, value);
  } catch (const plat::Exception&) {
    return false;  // a value the column's type cannot hold
  }
}

bool TQDBExprNodeComparison::IsRightOperand(const TQDBExprNodeField& Field) const {
  return Children.size() > 1 && GetFieldNode(Children[1].get()) == &Field;
}

void TQDBExprNodeComparison::AddAsIndexScanCondition(TQDBScanSearchConditionArray& ScanConditions,
                                                     const TQDBIndexDef& IndexDef, TQDBBaseExpression* Expression) {
  TQDBExprNodeField* field = nullptr;
  TQDBExprNode* constant = nullptr;
  GetFieldAndConstNodes(field, constant);
  if (field == nullptr || constant == nullptr) throw EQDBException(20055, "Pointer is nil");
  if (field->Cursor() == nullptr) throw EQDBException(20054, "Pointer is nil");
  if (IndexDef.ColumnCount() == 0) throw EQDBException(20057, "Invalid index for search");
  // The condition is built as if the column stood on the left: 5 < f becomes f > 5.
  const TQDBDataOperator fieldOnLeft = IsRightOperand(*field) ? MirrorComparisonOperator(Operator) : Operator;
  TQDBNewIndexScanCondition condition(*field->Cursor(), IndexDef,
                                      SearchConditionOf(fieldOnLeft, IndexDef.GetColumn(0).Descending), FPartialKey);
  AddKeyValueToScanCondition(*constant->GetDataValue(), *field->Cursor(), condition, Expression, field->FieldNo());
  if (fieldOnLeft == doLT || fieldOnLeft == doLE) {
    // Null keys sort below every value, so a scan up to the key also meets the records
    // whose column is null, which the comparison refuses: the node stays in the
    // expression and tests each record the scan finds.
    condition.ParentExpressions.pop_back();
    condition.ParentExpressionNodes.pop_back();
  }
  ScanConditions.AddCondition(condition);
}

// Does not look at the operator, since CanUseIndex admits only doEQ for columns after the first.
// Without a field, constant or cursor the condition stays as it is, where AddAsIndexScanCondition
// would raise.
void TQDBExprNodeComparison::ExtendIndexScanCondition(TQDBScanSearchCondition& ScanCondition, const TQDBIndexDef&,
                                                      TQDBBaseExpression* Expression) {
  // The same sides CanUseIndex judged: an outer reference is a constant here, never
  // the column whose key is written.
  TQDBExprNodeField* field = nullptr;
  TQDBExprNode* constant = nullptr;
  GetFieldAndConstNodes(field, constant);
  if (field == nullptr || constant == nullptr || field->Cursor() == nullptr) return;
  AddKeyValueToScanCondition(*constant->GetDataValue(), *field->Cursor(), ScanCondition, Expression,
                             field->FieldNo());
}

// True only for an equality of two bare columns, one found in AO1 and the other in AO2. For a.id =
// b.id, with a in AO1 and b in AO2, the counts are 1 and 0 for the left operand, 0 and 1 for the
// right; swapped operands work too.
bool TQDBExprNodeComparison::IsJoinCondition(TQDBAO* AO1, TQDBAO* AO2) {
  if (Operator != doEQ || Children.size() != 2) return false;
  const auto* left = dynamic_cast<const TQDBExprNodeField*>(Children[0].get());
  const auto* right = dynamic_cast<const TQDBExprNodeField*>(Children[1].get());
  if (left == nullptr || right == nullptr || left->IsOuterReference() || right->IsOuterReference()) return false;
  const auto count = [](TQDBAO* AO, const TQDBExprNodeField& Field) {
    return AO == nullptr ? 0 : AO->FieldExistsFromOutside(Field.FieldName(), Field.TableName(), true, nullptr);
  };
  const std::int32_t leftIn1 = count(AO1, *left);
  const std::int32_t leftIn2 = count(AO2, *left);
  // A column that matches more than once, within one side or across both, cannot be assigned to
  // either, so it raises instead of answering false.
  if (leftIn1 + leftIn2 > 1) throw EQDBException(10404, "Ambiguous field reference to '%s'", {left->FieldName()});
  const std::int32_t rightIn1 = count(AO1, *right);
  const std::int32_t rightIn2 = count(AO2, *right);
  if (rightIn1 + rightIn2 > 1)
    throw EQDBException(10405, "Ambiguous field reference to '%s'", {right->FieldName()});
  return (leftIn1 == 1 && rightIn2 == 1) || (leftIn2 == 1 && rightIn1 == 1);
}

}  // namespace qdb
