// The parser's lower half, first part: value expressions, arithmetic, concatenation,
// literals, column references and the remembered rules that alternatives share.

#include <charconv>
#include <cmath>
#include <typeinfo>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/types/SQLDateLiteral.h"
#include "engine/sql/expressions/NestingLevel.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/nodes/QDBExprNodeArithmetic.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "engine/sql/nodes/QDBExprNodeDateFunction.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/sql/nodes/QDBExprNodeStringFunction.h"
#include "platform/text/CodePage.h"

namespace qdb {
namespace {

using TNodePtr = TQDBExprNode::TNodePtr;

// Builds a node with a single operand. Under doSUB it stands for a negation, so a subtraction can
// sit as one child of a doADD sum.
TNodePtr NewArithmetic(TQDBDataOperator Operator, TNodePtr Node) {
  return std::make_unique<TQDBExprNodeArithmetic>(Operator, std::move(Node), true, false);
}

// Only the type of a constant is tested. A column or function passes unchecked, so a + b over two
// columns is read as arithmetic, while a quoted text as an operand makes the numeric rules fail.
bool IsNumericConstantOrNotConstant(const TQDBExprNode& Node) {
  return typeid(Node) != typeid(TQDBExprNodeConst) || Node.Value.IsNumericDataType();
}

// Null is not tested here, unlike the numeric and text parameters, which are accepted only when
// they hold a value.
bool IsDateTimeParameter(const TToken& Token) {
  return Token.TokenType == tktParameter && Token.ParamValue != nullptr && Token.ParamValue->IsDateTimeDataType();
}

// A plain word that can name a column: not an operator or other symbol.
bool IsNameWord(const TToken& Token) {
  if (Token.TokenType == tktBracketedString || Token.TokenType == tktReservedWord) return true;
  if (Token.TokenType != tktString || Token.Text.empty()) return false;
  const char16_t first = Token.Text.front();
  // Operators such as "+" and "||" are tktString tokens too, so the first character decides.
  // Letters, the underscore and every character from 0x80 up start a name; digits and ASCII
  // symbols do not.
  return first == u'_' || first >= 0x80 || (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z');
}

}  // namespace

// Keeps the outcome of a rule per start token, because alternatives often read the same text
// again. In a || b the numeric rule reads a, meets "||" and fails; the string rule then asks for
// the same primary at the same token. Parse must leave the position just past the text it read,
// since that position is recorded as the end. Results are forgotten when the entry point's scope
// clears FMemo.
template <class Rule>
TParsedNode TQDBExpression::Remembered(TParseRule RuleId, Rule&& Parse) {
  const std::int32_t start = SaveTokenNo();
  const TParseMemo::TLookup known = FMemo.Take(RuleId, start);
  if (known.Outcome == TParseMemo::TOutcome::Failed) return {};
  if (known.Outcome == TParseMemo::TOutcome::Found) {
    // The tokens are not read again, so the position has to jump to where the remembered node's
    // text ended; otherwise the caller would meet the operand a second time.
    RestoreTokenNo(known.End);
    return TParsedNode(known.Node, TParsedNodeDeleter{&FMemo});
  }
  TParsedNode node = Parse();
  if (node) {
    FMemo.RecordSuccess(RuleId, start, SaveTokenNo(), node.get());
  } else {
    // A failed rule leaves the position where it started, whether it ran or was
    // remembered, so that the caller goes on from the same token either way.
    FMemo.RecordFailure(RuleId, start);
    RestoreTokenNo(start);
  }
  return node;
}

// Parameter is null for a literal written in the text. For a parameter it keeps the address of the
// token's variant next to the value, so that the node still knows where the value came from.
TParsedNode TQDBExpression::MakeConstant(TQDBVariant Value, const TQDBVariant* Parameter) {
  auto constant = std::make_unique<TQDBExprNodeConst>(true, false);
  constant->Value = std::move(Value);
  constant->Parameter = Parameter;
  return Wrap(std::move(constant));
}

TParsedNode TQDBExpression::ParseValueExpression() {
  CountRuleCall();
  return Remembered(TParseRule::ValueExpression, [this]() -> TParsedNode {
    using TValueRule = TParsedNode (TQDBExpression::*)();
    // The order matters, as the first rule that succeeds wins, even if tokens are left over. Date
    // arithmetic stands before the plain moment: for NOW + 1 the latter would stop after NOW and
    // leave "+ 1" unread.
    static constexpr TValueRule Alternatives[] = {
        &TQDBExpression::ParseNumericValueExpression, &TQDBExpression::ParseDateArithmetic,
        &TQDBExpression::ParseDateTimeValue,          &TQDBExpression::ParseStringValueExpression,
        &TQDBExpression::ParseBooleanLiteral,         &TQDBExpression::ParseNullLiteral,
        &TQDBExpression::ParseMimeToBin,
    };
    const std::int32_t mark = SaveTokenNo();
    for (TValueRule rule : Alternatives) {
      // A rule may fail after passing several tokens without putting them back, so each
      // alternative starts from the mark again.
      RestoreTokenNo(mark);
      if (TParsedNode node = (this->*rule)()) return node;
    }
    return {};
  });
}

// Yields a lone term as it is, and a sum as one flat doADD node. 7 - 2 * 3 becomes doADD with the
// children 7 and doMUL(doSUB(2), 3), that is 7 + (-6) = 1. The loop does not pass the sign itself:
// ParseFactor does, below ParseTerm.
TParsedNode TQDBExpression::ParseNumericValueExpression() {
  CountRuleCall();
  TParsedNode result = ParseTerm();
  if (!result) return {};
  if (TokenTextIs(u"+") || TokenTextIs(u"-")) {
    result = Wrap(std::make_unique<TQDBExprNodeArithmetic>(doADD, Keep(std::move(result)), true, false));
    // The sign belongs to the next term: a difference arrives as a negation.
    while (TokenTextIs(u"+") || TokenTextIs(u"-")) {
      TParsedNode term = ParseTerm();
      if (!term) return {};
      result->Children.push_back(Keep(std::move(term)));
    }
  }
  // Succeeding here would end the value in front of "||". Failing hands the whole text to the
  // string rule, which reads it as a concatenation.
  if (TokenTextIs(u"||")) return {};
  return result;
}

// Each link takes the result so far as its left operand: 8 / 4 * 2 becomes doMUL(doDIV(8, 4), 2),
// which is 4 and not 1.
TParsedNode TQDBExpression::ParseTerm() {
  CountRuleCall();
  TParsedNode result = ParseFactor();
  if (!result) return {};
  TNestingLevel links(*this);
  while (TokenTextIs(u"*") || TokenTextIs(u"/")) {
    links.Deepen();  // "*" and "/" nest to the left: one level per link
    const TQDBDataOperator op = TokenTextIs(u"*") ? doMUL : doDIV;
    GetNextToken();
    TParsedNode factor = ParseFactor();
    if (!factor) return {};
    result = Wrap(
        std::make_unique<TQDBExprNodeArithmetic>(op, Keep(std::move(result)), Keep(std::move(factor)), true, false));
  }
  return result;
}

// Takes at most one sign. A plus is dropped and a minus wraps the primary in doSUB, so -5 is a
// negation over the constant 5, not a negative constant.
TParsedNode TQDBExpression::ParseFactor() {
  CountRuleCall();
  const bool negative = TokenTextIs(u"-");
  if (negative || TokenTextIs(u"+")) GetNextToken();
  TParsedNode primary = ParseNumericPrimary();
  if (!primary || !negative) return primary;
  return Wrap(NewArithmetic(doSUB, Keep(std::move(primary))));
}

TParsedNode TQDBExpression::ParseNumericPrimary() {
  CountRuleCall();
  TNestingLevel level(*this);
  level.Deepen();
  TParsedNode primary = ParseValueExpressionPrimary();
  // No restore is needed before this call: the primary is a remembered rule, and those put the
  // position back when they fail.
  if (!primary) primary = ParseNumericValueFunction();
  // A text or date constant must fail here, or 'a' + 'b' would become a sum and never reach
  // ParseConcatenation.
  if (primary && !IsNumericConstantOrNotConstant(*primary)) return {};
  return primary;
}

// Tries the forms of a single operand in turn from the same token. Being remembered, it serves
// both the numeric and the character rules without reading the operand twice.
TParsedNode TQDBExpression::ParseValueExpressionPrimary() {
  CountRuleCall();
  return Remembered(TParseRule::ValueExpressionPrimary, [this]() -> TParsedNode {
    TNestingLevel level(*this);
    level.Deepen();
    const std::int32_t mark = SaveTokenNo();
    using TPrimaryRule = TParsedNode (TQDBExpression::*)();
    static constexpr TPrimaryRule Alternatives[] = {
        &TQDBExpression::ParseUnsignedLiteral, &TQDBExpression::ParseColumnReference,
        &TQDBExpression::ParseCountAll,        &TQDBExpression::ParseSetFunction,
    };
    for (TPrimaryRule rule : Alternatives) {
      RestoreTokenNo(mark);
      if (TParsedNode node = (this->*rule)()) return node;
    }
    RestoreTokenNo(mark);
    // Tried before the parenthesized value, which also starts at "(". It stands outside the tables
    // because it takes arguments.
    if (TParsedNode subquery = ParseSubquery(false, true)) return subquery;
    for (TPrimaryRule rule : {&TQDBExpression::ParseCaseExpression, &TQDBExpression::ParseParenthesizedValue,
                              &TQDBExpression::ParseCast}) {
      RestoreTokenNo(mark);
      if (TParsedNode node = (this->*rule)()) return node;
    }
    return {};
  });
}

// Returns the inner node itself, as the shape of the tree already holds the grouping. A missing
// ")" fails the rule without an error, so that other alternatives can still try the text.
TParsedNode TQDBExpression::ParseParenthesizedValue() {
  CountRuleCall();
  if (Token.TokenType != tktLeftParenthesis) return {};
  GetNextToken();
  TParsedNode value = ParseValueExpression();
  if (!value || Token.TokenType != tktRightParenthesis) return {};
  GetNextToken();
  return value;
}

TParsedNode TQDBExpression::ParseUnsignedLiteral() {
  CountRuleCall();
  if (TParsedNode number = ParseUnsignedNumericLiteral()) return number;
  return ParseGeneralLiteral();
}

TParsedNode TQDBExpression::ParseUnsignedNumericLiteral() {
  CountRuleCall();
  TQDBVariant value;
  const TQDBVariant* parameter = nullptr;
  const std::string text = TokenText();
  const char* end = text.data() + text.size();
  if (Token.TokenType == tktInt) {
    std::int64_t number = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end) {
      // Raises instead of failing: the token is already known to be a number, so one too large for
      // 64 bits ends the parse and is not offered to other rules.
      RaiseWithTokenText(OwnErrorCode::InvalidNumber, "Invalid number '%s' at line %d, column %d");
    }
    value.SetAsInt64(number);
    // Smaller whole numbers are stored as 32-bit: 5 becomes bftSignedInt32, while 2147483647 and
    // anything above stay 64-bit.
    if (number < 2147483647) value.Cast(bftSignedInt32);
  } else if (Token.TokenType == tktFloat) {
    double number = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end || !std::isfinite(number)) {
      RaiseWithTokenText(OwnErrorCode::InvalidNumber, "Invalid number '%s' at line %d, column %d");
    }
    value.SetAsDouble(number);
  } else if (Token.TokenType == tktParameter && Token.ParamValue != nullptr &&
             Token.ParamValue->IsNumericDataType() && !Token.ParamValue->IsNull()) {
    value.Assign(*Token.ParamValue, true);
    parameter = Token.ParamValue;
  } else {
    return {};
  }
  GetNextToken();
  return MakeConstant(std::move(value), parameter);
}

TParsedNode TQDBExpression::ParseGeneralLiteral() {
  CountRuleCall();
  if (TParsedNode text = ParseCharacterStringLiteral()) return text;
  return ParseDateTimeLiteral();
}

// Besides quoted text it accepts parameters holding text, blobs or bytes. A null parameter fails
// the rule.
TParsedNode TQDBExpression::ParseCharacterStringLiteral() {
  CountRuleCall();
  TQDBVariant value;
  const TQDBVariant* parameter = nullptr;
  if (Token.TokenType == tktQuotedString) {
    value.SetAsWideString(Token.Text);
    value.TryToReduceWideStringToAnsiString();
  } else if (Token.TokenType == tktParameter && Token.ParamValue != nullptr && !Token.ParamValue->IsNull() &&
             (Token.ParamValue->IsStringDataType() || Token.ParamValue->IsWideStringDataType() ||
              Token.ParamValue->IsBlobDataType() || Token.ParamValue->DataType() == bftBytes ||
              Token.ParamValue->DataType() == bftVarBytes)) {
    value.Assign(*Token.ParamValue, true);
    parameter = Token.ParamValue;
  } else {
    return {};
  }
  GetNextToken();
  return MakeConstant(std::move(value), parameter);
}

// Once one of the three words is met the rule is committed: a quoted string of the right form must
// follow, or an error is raised and no later alternative sees the word.
TParsedNode TQDBExpression::ParseDateTimeLiteral() {
  CountRuleCall();
  struct TLiteralKind {
    TReservedWord Word;
    bool (*Parse)(std::string_view, plat::TDateTime&);
    std::int32_t NoStringCode;
    std::string_view NoStringTemplate;
    std::int32_t FormCode;
    std::string_view Form;
  };
  static constexpr std::string_view DateExpected = "Date string expected \"YYYY-MM-DD\", but found \"%s\" at line %d, column %d";
  static constexpr std::string_view TimeExpected = "Time string expected \"HH:MM:SS\", but found \"%s\" at line %d, column %d";
  static const TLiteralKind Kinds[] = {
      {rwDATE, &ParseSQLDate, 20283, DateExpected, 20284, "YYYY-MM-DD"},
      {rwTIME, &ParseSQLTime, 20285, TimeExpected, 20286, "HH:MM:SS"},
      {rwTIMESTAMP, &ParseSQLTimestamp, 20287, TimeExpected, 20288, "YYYY-MM-DD"},
  };
  for (const TLiteralKind& kind : Kinds) {
    if (!TokenIs(kind.Word)) continue;
    GetNextToken();
    if (Token.TokenType != tktQuotedString) RaiseWithTokenText(kind.NoStringCode, kind.NoStringTemplate);
    plat::TDateTime moment = 0;
    if (!kind.Parse(TokenText(), moment)) RaiseExpected(kind.FormCode, kind.Form);
    TQDBVariant value;
    if (kind.Word == rwDATE) {
      value.SetAsTDate(moment);
    } else if (kind.Word == rwTIME) {
      value.SetAsTTime(moment);
    } else {
      value.SetAsTDateTime(moment);
    }
    // The string is passed only after its check, so that the error about its form still quotes it
    // with its line and column.
    GetNextToken();
    return MakeConstant(std::move(value));
  }
  return {};
}

TParsedNode TQDBExpression::MakeFieldNode(const std::string& FieldName, const std::string& TableName) {
  return Wrap(std::make_unique<TQDBExprNodeField>(LCursor, FieldName, TableName));
}

// Reads a or t.a; in the second form the first word becomes the table name.
TParsedNode TQDBExpression::ParseColumnReference() {
  CountRuleCall();
  if (!IsNameWord(Token)) return {};
  const bool reserved = Token.TokenType == tktReservedWord;
  std::string tableName;
  std::string fieldName = TokenText();
  GetNextToken();
  if (Token.TokenType == tktDot) {
    tableName = std::move(fieldName);
    GetNextToken();
    fieldName = TokenText();
    GetNextToken();
  }
  // A name before "(" is a call and a reserved word such as NOW has rules of its own, so both fail
  // here. The tokens passed are not put back; ParseValueExpressionPrimary does that before its
  // next alternative.
  if (reserved || Token.TokenType == tktLeftParenthesis) return {};
  return MakeFieldNode(fieldName, tableName);
}

TParsedNode TQDBExpression::ParseStringValueExpression() {
  CountRuleCall();
  const std::int32_t mark = SaveTokenNo();
  // Fails for a lone operand, as it wants at least one operator. Reading that operand again below
  // costs little, because ParseCharacterPrimary is remembered.
  if (TParsedNode concatenation = ParseConcatenation()) return concatenation;
  RestoreTokenNo(mark);
  return ParseCharacterPrimary();
}

// Both "||" and "+" join text, and all operands become children of one node: 'a' || 'b' || 'c'
// gives one doCONCAT with three children.
TParsedNode TQDBExpression::ParseConcatenation() {
  CountRuleCall();
  TParsedNode first = ParseCharacterPrimary();
  if (!first || !(TokenTextIs(u"||") || TokenTextIs(u"+"))) return {};
  TParsedNode node = Wrap(std::make_unique<TQDBExprNodeStringFunction>(doCONCAT, Keep(std::move(first)), true, false));
  // An operator without an operand fails the rule, as in a sum: passing over it would
  // read "1 + 2 +" as the text '12'.
  while (TokenTextIs(u"||") || TokenTextIs(u"+")) {
    GetNextToken();
    TParsedNode next = ParseCharacterPrimary();
    if (!next) return {};
    node->Children.push_back(Keep(std::move(next)));
  }
  return node;
}

TParsedNode TQDBExpression::ParseCharacterPrimary() {
  CountRuleCall();
  return Remembered(TParseRule::CharacterPrimary, [this]() -> TParsedNode {
    TNestingLevel level(*this);
    level.Deepen();
    const std::int32_t mark = SaveTokenNo();
    if (TParsedNode primary = ParseValueExpressionPrimary()) return primary;
    RestoreTokenNo(mark);
    if (TParsedNode function = ParseStringValueFunction()) return function;
    RestoreTokenNo(mark);
    return ParseDateTimeValue();
  });
}

// Reads the words for the current moment, the form read by ParseToDate or a date parameter.
// Literals such as DATE '2024-01-31' are not read here but by ParseDateTimeLiteral, as primaries.
TParsedNode TQDBExpression::ParseDateTimeValue() {
  CountRuleCall();
  return Remembered(TParseRule::DateTimeValue, [this]() -> TParsedNode {
    TQDBDataOperator op = doUNDEFINED;
    if (TokenIs(rwSYSDATE) || TokenIs(rwNOW) || TokenIs(rwCURRENT_TIMESTAMP)) {
      op = doSYSDATE;
    } else if (TokenIs(rwCURRENT_TIME)) {
      op = doCURRENT_TIME;
    } else if (TokenIs(rwCURRENT_DATE)) {
      op = doCURRENT_DATE;
    }
    if (op != doUNDEFINED) {
      GetNextToken();
      return Wrap(std::make_unique<TQDBExprNodeDateFunction>(op));
    }
    const std::int32_t mark = SaveTokenNo();
    if (TParsedNode toDate = ParseToDate()) return toDate;
    RestoreTokenNo(mark);
    if (!IsDateTimeParameter(Token)) return {};
    TQDBVariant value;
    value.Assign(*Token.ParamValue, true);
    const TQDBVariant* parameter = Token.ParamValue;
    GetNextToken();
    return MakeConstant(std::move(value), parameter);
  });
}

// Reads three shapes: a moment followed by signed terms, a text or column minus a moment, and
// either of these in parentheses. Here the operator is passed before the operand, so NOW - -1
// becomes doADD(NOW, doSUB(doSUB(1))), which adds 1.
TParsedNode TQDBExpression::ParseDateArithmetic() {
  CountRuleCall();
  const std::int32_t mark = SaveTokenNo();
  if (TParsedNode moment = ParseDateTimeValue()) {
    // A moment alone is no arithmetic. Failing lets ParseValueExpression go on to
    // ParseDateTimeValue, which finds the moment remembered.
    if (!TokenTextIs(u"+") && !TokenTextIs(u"-")) return {};
    TParsedNode sum = Wrap(std::make_unique<TQDBExprNodeArithmetic>(doADD, Keep(std::move(moment)), true, false));
    // Each further term is added or subtracted in turn, left to right; a lone
    // operand that is no term is read as a whole value expression.
    while (TokenTextIs(u"+") || TokenTextIs(u"-")) {
      const TQDBDataOperator sign = TokenTextIs(u"-") ? doSUB : doADD;
      GetNextToken();
      const std::int32_t operandStart = SaveTokenNo();
      TParsedNode operand = ParseTerm();
      // The child count is 1 only while the first operand is being read. NOW - 'x' needs this
      // second try, as ParseTerm refuses a text constant. The value expression may itself take in
      // operators that follow.
      if (!operand && sum->Children.size() == 1) {
        RestoreTokenNo(operandStart);
        operand = ParseValueExpression();
      }
      if (!operand) return {};
      sum->Children.push_back(NewArithmetic(sign, Keep(std::move(operand))));
    }
    return sum;
  }
  RestoreTokenNo(mark);
  if (TParsedNode text = ParseStringValueExpression()) {
    // Only a difference makes sense of a text here; text without a minus is left to the string
    // rule.
    if (!TokenTextIs(u"-")) return {};
    GetNextToken();
    TParsedNode moment = ParseDateTimeValue();
    if (!moment) return {};
    return Wrap(std::make_unique<TQDBExprNodeArithmetic>(doADD, Keep(std::move(text)),
                                                         NewArithmetic(doSUB, Keep(std::move(moment))), true, false));
  }
  RestoreTokenNo(mark);
  if (Token.TokenType != tktLeftParenthesis) return {};
  TNestingLevel level(*this);
  // This rule is not remembered and calls itself directly, so each opening parenthesis has to
  // count its own nesting level.
  level.Deepen();
  GetNextToken();
  TParsedNode inner = ParseDateArithmetic();
  if (!inner) return {};
  // With date arithmetic already recognised inside, a missing ")" is an error and not a reason to
  // try another rule.
  ExpectAndPass(u")", 30501);
  return inner;
}

}  // namespace qdb
