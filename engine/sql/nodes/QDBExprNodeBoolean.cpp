/*
 * Evaluates the logical tests of a condition in three-valued logic and offers IS NULL and IS NOT
 * NULL to an index. GetDataValue sets Value to null first, and the evaluating methods write to it
 * only when the answer is known, so an early return means "unknown". Negated operators run their
 * positive form and then flip the result. For planning, CanUseIndex decides whether the test fits
 * an index column; AddAsIndexScanCondition then starts a scan condition with a null key, and
 * ExtendIndexScanCondition adds a null key to an existing one.
 */
#include "engine/sql/nodes/QDBExprNodeBoolean.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/text/QDBLikePattern.h"
#include "engine/foundation/values/QDBResultDataType.h"
#include "engine/sql/nodes/QDBExprNodeComparison.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/sql/nodes/QDBIndexScanConditions.h"
#include "engine/sql/nodes/QDBLogicalValue.h"
#include "engine/sql/nodes/QDBSubqueryNode.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "platform/text/CodePage.h"

namespace qdb {

namespace {

TQDBSubqueryNode& Subquery(TQDBExprNode& Node, TQDBDataOperator Operator) {
  auto* subquery = dynamic_cast<TQDBSubqueryNode*>(&Node);
  // An operand of EXISTS that is no subquery is reported under the operator's name, with the same
  // code as an unknown operator.
  if (subquery == nullptr) throw EQDBException(30116, "Unknown operator: '%s'", {OperatorToText(Operator)});
  return *subquery;
}

// A value as 8-bit text: a view of its own characters when it is held as such, else
// its conversion, kept in Converted. Matching a column row by row takes no memory.
std::string_view AnsiTextOf(const TQDBVariant& Value, std::string& Converted) {
  // The view returned points either into Value or into Converted, so both must stay alive and
  // unchanged while it is used. A null takes the conversion path.
  if (!Value.IsNull() && Value.DataType() == bftVarchar) return Value.View().AnsiText();
  Converted = Value.AsAnsiString();
  return Converted;
}

// The same for wide text, viewed in place only where its characters are aligned.
std::u16string_view WideTextOf(const TQDBVariant& Value, std::u16string& Converted) {
  // Reading char16_t through a misaligned pointer is undefined in C++, so such data is converted
  // into a string of its own.
  if (!Value.IsNull() && Value.DataType() == bftWideVarchar &&
      reinterpret_cast<std::uintptr_t>(Value.pData()) % alignof(char16_t) == 0)
    return {static_cast<const char16_t*>(Value.pData()), Value.View().WideLength()};
  Converted = Value.AsWideString();
  return Converted;
}

}  // namespace

TQDBExprNodeBoolean::TQDBExprNodeBoolean(bool CaseInsensitive, bool PartialKey)
    : TQDBExprNodeBoolean(doUNDEFINED, CaseInsensitive, PartialKey, "") {}

TQDBExprNodeBoolean::TQDBExprNodeBoolean(TQDBDataOperator Op, bool CaseInsensitive, bool PartialKey,
                                         const std::string& aEscapeStr)
    : TQDBExprNode(Op, CaseInsensitive, PartialKey), EscapeStr(aEscapeStr) {
  // The base constructor leaves the holder as bftUnknown. All other forms delegate to this one, so
  // the logical type is set here once for all of them.
  Value.Clear(bftLogical);
}

TQDBExprNodeBoolean::TQDBExprNodeBoolean(TQDBDataOperator Op, TNodePtr Node, bool CaseInsensitive, bool PartialKey)
    : TQDBExprNodeBoolean(Op, CaseInsensitive, PartialKey, "") {
  AppendChild(std::move(Node));
}

TQDBExprNodeBoolean::TQDBExprNodeBoolean(TQDBDataOperator Op, TNodePtr Node1, TNodePtr Node2, bool CaseInsensitive,
                                         bool PartialKey)
    : TQDBExprNodeBoolean(Op, std::move(Node1), CaseInsensitive, PartialKey) {
  AppendChild(std::move(Node2));
}

TQDBExprNodeBoolean::TQDBExprNodeBoolean(TQDBDataOperator Op, TNodePtr Node1, TNodePtr Node2, TNodePtr Node3,
                                         bool CaseInsensitive, bool PartialKey)
    : TQDBExprNodeBoolean(Op, std::move(Node1), std::move(Node2), CaseInsensitive, PartialKey) {
  AppendChild(std::move(Node3));
}

TQDBVariant* TQDBExprNodeBoolean::GetDataValue() {
  // The holder keeps its type and buffer: results are written without allocating.
  Value.SetNull();
  switch (Operator) {
    case doNOT: {
      // at() turns a missing operand into std::out_of_range instead of a read past the end of the
      // list. A null operand leaves the result null.
      const TQDBVariant& operand = *Children.at(0)->GetDataValue();
      if (!operand.IsNull()) SetLogical(Value, !IsTrue(operand));
      break;
    }
    case doAND: EvaluateConnective(false); break;
    case doOR: EvaluateConnective(true); break;
    case doIN: EvaluateIn(); break;
    case doNOTIN:
      EvaluateIn();
      NegateResult();
      break;
    // EXISTS, like the two null tests below, answers true or false and does not leave the result
    // null.
    case doEXISTS: SetLogical(Value, Subquery(*Children.at(0), Operator).Exists()); break;
    case doBETWEEN: EvaluateBetween(); break;
    case doNOTBETWEEN:
      EvaluateBetween();
      NegateResult();
      break;
    case doLIKE: EvaluateLike(); break;
    case doNOTLIKE:
      EvaluateLike();
      NegateResult();
      break;
    case doISNULL: SetLogical(Value, Children.at(0)->GetDataValue()->IsNull()); break;
    case doISNOTNULL: SetLogical(Value, !Children.at(0)->GetDataValue()->IsNull()); break;
    default: throw EQDBException(30116, "Unknown operator: '%s'", {OperatorToText(Operator)});
  }
  return &Value;
}

// Deciding is the operand value that settles the result alone: false for AND, true for OR. The
// first such operand ends the walk, and the operands after it are not evaluated.
void TQDBExprNodeBoolean::EvaluateConnective(bool Deciding) {
  // The holder is null already: it is written once, with the answer.
  bool sawNull = false;
  for (const TNodePtr& child : Children) {
    const TQDBVariant& operand = *child->GetDataValue();
    if (operand.IsNull()) {
      // A null does not end the walk, because a later operand may still decide: NULL AND FALSE is
      // false, while NULL AND TRUE stays null.
      sawNull = true;
    } else if (IsTrue(operand) == Deciding) {
      SetLogical(Value, Deciding);
      return;
    }
  }
  // No operand decided, so without nulls the result is the opposite value. A node without children
  // gives true for AND and false for OR.
  if (!sawNull) SetLogical(Value, !Deciding);
}

void TQDBExprNodeBoolean::EvaluateIn() {
  const TQDBVariant& tested = *Children.at(0)->GetDataValue();
  // A null tested value makes IN null, over a list and over a subquery alike; past
  // that the answer is true or false: a null candidate matches nothing, so that NOT IN
  // holds for a value found nowhere else.
  if (tested.IsNull()) return;
  // A subquery is recognised only as the sole right-hand operand. A list with one constant, as in
  // x IN (5), also has two children and goes on to the loop.
  if (Children.size() == 2)
    if (auto* subquery = dynamic_cast<TQDBSubqueryNode*>(Children[1].get())) {
      SetLogical(Value, subquery->IsValueIn(tested));
      return;
    }
  // The first match ends the search. 2 IN (1, NULL, 3) runs through to false, and NOT IN then
  // makes that true.
  for (std::size_t i = 1; i < Children.size(); ++i)
    if (tested.Compare(*Children[i]->GetDataValue(), true, true, false) == cmprEqual) {
      SetLogical(Value, true);
      return;
    }
  SetLogical(Value, false);
}

void TQDBExprNodeBoolean::EvaluateBetween() {
  const TQDBVariant& tested = *Children.at(0)->GetDataValue();
  const TQDBVariant& lower = *Children.at(1)->GetDataValue();
  const TQDBVariant& upper = *Children.at(2)->GetDataValue();
  // One null bound makes the result null even where the other bound would settle it: 1 BETWEEN 5
  // AND NULL is null, and so is its NOT BETWEEN.
  if (tested.IsNull() || lower.IsNull() || upper.IsNull()) return;
  const TQDBCompareResult fromLower = tested.Compare(lower, true, true, false);
  const TQDBCompareResult toUpper = tested.Compare(upper, true, true, false);
  // Both bounds are included, so 5 BETWEEN 5 AND 5 is true. The bounds are not swapped: 5 BETWEEN
  // 9 AND 1 is false.
  SetLogical(Value, (fromLower == cmprEqual || fromLower == cmprGreater) &&
                     (toUpper == cmprEqual || toUpper == cmprLower));
}

void TQDBExprNodeBoolean::EvaluateLike() {
  const TQDBVariant& tested = *Children.at(0)->GetDataValue();
  const TQDBVariant& pattern = *Children.at(1)->GetDataValue();
  // The two sides differ here: a null pattern leaves the result null, while a null value is still
  // matched and gets a true or false answer.
  if (pattern.IsNull()) return;
  // The engine keeps no empty strings apart from nulls: a null value is matched as
  // the empty text of the pattern's type.
  const TQDBBaseFieldType testedType = tested.IsNull() ? pattern.DataType() : tested.DataType();
  // One working type is found for both sides, so that value and pattern are matched in the same
  // character width.
  const TQDBBaseFieldType workingType = GetResultDataType(testedType, pattern.DataType(), false);
  if (!IsStringBaseFieldType(workingType))
    throw EQDBException(30120, "Not string argument in function '%s'", {std::string("LIKE")});
  const bool useEscape = !EscapeStr.empty();
  bool matches;
  if (IsWideStringBaseFieldType(workingType)) {
    // Only the first character of EscapeStr counts. Without an escape a zero is passed along, and
    // useEscape tells the matcher to disregard it.
    const char16_t escape = useEscape ? plat::AnsiToWide(EscapeStr.substr(0, 1)).at(0) : u'\0';
    // These strings are declared outside the call because the views passed to the matcher may
    // point into them.
    std::u16string testedText, patternText;
    matches = MatchLikePatternWide(WideTextOf(tested, testedText), WideTextOf(pattern, patternText), useEscape,
                                   escape, FCaseInsensitive);
  } else {
    const char escape = useEscape ? EscapeStr[0] : '\0';
    std::string testedText, patternText;
    matches = MatchLikePattern(AnsiTextOf(tested, testedText), AnsiTextOf(pattern, patternText), useEscape, escape,
                               FCaseInsensitive);
  }
  SetLogical(Value, matches);
}

void TQDBExprNodeBoolean::NegateResult() {
  // An unknown result stays unknown under negation, so NOT IN, NOT BETWEEN and NOT LIKE are null
  // exactly where their positive forms are.
  if (!Value.IsNull()) SetLogical(Value, !IsTrue(Value));
}

bool TQDBExprNodeBoolean::CanUseIndex(std::int32_t IndexColumnNo, TQDBSearchCondition ConditionSearchOperator,
                                      const TQDBIndexDef& IndexDef, std::int32_t SessionID) {
  if (Operator != doISNULL && Operator != doISNOTNULL) return false;
  // This test has to come before the next two lines, which take the field node from the operand
  // and dereference it.
  if (Children.empty() || !CanUseNodeAsField(Children[0].get())) return false;
  const TQDBExprNodeField* field = TQDBExprNodeComparison::GetFieldNode(Children[0].get());
  if (!NamesIndexColumn(*field, IndexDef, IndexColumnNo)) return false;
  // On the first index column both null tests can start a scan, unless the index belongs to
  // another session.
  if (IndexColumnNo == 0) return !IsOtherSessionsIndex(IndexDef, SessionID);
  // A later column can only continue a search for equal keys. IS NULL does so with a null key,
  // while IS NOT NULL describes a range and is refused.
  return Operator == doISNULL && ConditionSearchOperator == scEqual;
}

void TQDBExprNodeBoolean::AddAsIndexScanCondition(TQDBScanSearchConditionArray& ScanConditions,
                                                  const TQDBIndexDef& IndexDef, TQDBBaseExpression* Expression) {
  TQDBExprNodeField* field = Children.empty() ? nullptr : TQDBExprNodeComparison::GetFieldNode(Children[0].get());
  // The field must already be bound to a cursor, because the condition and its key are built
  // through it.
  if (field == nullptr || field->Cursor() == nullptr) throw EQDBException(20254, "Pointer is nil");
  if (IndexDef.ColumnCount() == 0) throw EQDBException(20255, "Invalid index for search");
  TQDBSearchCondition searchCondition = scEqual;
  // IS NULL looks for keys equal to null, IS NOT NULL for keys beyond it. In a descending column
  // the order is reversed, so "beyond" becomes scLower instead of scGreater.
  if (Operator == doISNOTNULL) searchCondition = IndexDef.GetColumn(0).Descending ? scLower : scGreater;
  TQDBNewIndexScanCondition condition(*field->Cursor(), IndexDef, searchCondition, FPartialKey);
  // The default-constructed variant is the null key. It is written before the condition is handed
  // over, so the array receives it complete.
  AddKeyValueToScanCondition(TQDBVariant(), *field->Cursor(), condition, Expression, field->FieldNo());
  ScanConditions.AddCondition(condition);
}

void TQDBExprNodeBoolean::ExtendIndexScanCondition(TQDBScanSearchCondition& ScanCondition, const TQDBIndexDef&,
                                                   TQDBBaseExpression* Expression) {
  TQDBExprNodeField* field = Children.empty() ? nullptr : TQDBExprNodeComparison::GetFieldNode(Children[0].get());
  // Without a bound field nothing is added, and the condition keeps its key field count; starting
  // a condition raises an error in the same case.
  if (field == nullptr || field->Cursor() == nullptr) return;
  // The operator is not looked at here: the null key is added for either null test. The method
  // therefore relies on CanUseIndex having let only IS NULL through for later columns.
  AddKeyValueToScanCondition(TQDBVariant(), *field->Cursor(), ScanCondition, Expression, field->FieldNo());
}

}  // namespace qdb
