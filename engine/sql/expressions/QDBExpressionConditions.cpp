// The parser's upper half: search conditions, Boolean tests and predicates. Every rule
// gives a node or nothing; it raises only after the word or symbol that commits it.

#include <typeinfo>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/sql/expressions/NestingLevel.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/expressions/QDBNodeFactories.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "engine/sql/nodes/QDBExprNodeComparison.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "platform/text/CodePage.h"

namespace qdb {
namespace {

using TNodePtr = TQDBExprNode::TNodePtr;

// Turns the tokens of a condition into a tree by recursive descent: OR over AND over NOT over an
// IS test, down to predicates and the row values they compare. The rules share the current token
// and the lexer's position. A rule that fits leaves the token just past its text; one that does
// not fit may leave tokens consumed, so whoever tries another alternative must first go back to a
// saved token number. Subqueries come from a factory that reads on from the same lexer, after
// which the current token has to be fetched again.
TNodePtr NewBoolean(TQDBDataOperator Operator, TNodePtr Node) {
  return std::make_unique<TQDBExprNodeBoolean>(Operator, std::move(Node), true, false);
}

// Gives nullptr for a null pointer as well as for another kind of node, and accepts classes
// derived from the constant node, unlike the exact type test in HasPartialKeyMark.
TQDBExprNodeConst* AsConstant(TQDBExprNode* Node) { return dynamic_cast<TQDBExprNodeConst*>(Node); }

bool IsFieldNode(const TQDBExprNode* Node) { return dynamic_cast<const TQDBExprNodeField*>(Node) != nullptr; }

bool IsTextType(const TQDBVariant& Value) { return Value.IsStringDataType() || Value.IsWideStringDataType(); }

// A constant that makes a comparison with a field two-valued: null, or text or a date.
bool IsNullOrTextOrDateConstant(TQDBExprNode* Node) {
  TQDBExprNodeConst* constant = AsConstant(Node);
  return constant != nullptr &&
         (constant->Value.IsNull() || IsTextType(constant->Value) || constant->Value.IsDateTimeDataType());
}

// A constant written with the partial-key mark: a non-empty text ending in "*".
bool HasPartialKeyMark(TQDBExprNode* Node) {
  // The null test must come first, as typeid of a dereferenced null pointer throws.
  // ParseComparison relies on the exact type match for its static_cast to TQDBExprNodeConst.
  if (Node == nullptr || typeid(*Node) != typeid(TQDBExprNodeConst) || Node->Value.IsNull()) return false;
  if (Node->Value.IsStringDataType()) {
    const std::string text = Node->Value.AsAnsiString();
    return !text.empty() && text.back() == '*';
  }
  if (Node->Value.IsWideStringDataType()) {
    const std::u16string text = Node->Value.AsWideString();
    return !text.empty() && text.back() == u'*';
  }
  return false;
}

}  // namespace

// Reads terms joined by OR into a tree that leans left: a OR b OR c becomes OR(OR(a, b), c).
// Without a first term it returns nothing and the caller may try something else, but once OR has
// been read a missing term raises 30070.
TParsedNode TQDBExpression::ParseSearchCondition() {
  CountRuleCall();
  TParsedNode result = ParseBooleanTerm();
  if (!result) return {};
  TNestingLevel links(*this);
  while (TokenIs(rwOR)) {
    links.Deepen();  // OR nests to the left: the tree grows one level per link
    GetNextToken();
    TParsedNode term = ParseBooleanTerm();
    if (!term) RaiseWithTokenText(30070, "Boolean expression expected, but '%s' found at line %d, column %d");
    result = Wrap(std::make_unique<TQDBExprNodeBoolean>(doOR, Keep(std::move(result)), Keep(std::move(term)), true,
                                                        false));
  }
  return result;
}

// Unlike OR, a chain of AND makes one flat node: a AND b AND c gives a single doAND with three
// children, so its length adds no depth to the tree. A lone factor is returned bare, without a
// doAND around it.
TParsedNode TQDBExpression::ParseBooleanTerm() {
  CountRuleCall();
  TParsedNode factor = ParseBooleanFactor();
  if (!factor || !TokenIs(rwAND)) return factor;
  TParsedNode node = Wrap(NewBoolean(doAND, Keep(std::move(factor))));
  while (TokenIs(rwAND)) {
    GetNextToken();
    TParsedNode next = ParseBooleanFactor();
    if (!next) RaiseWithTokenText(30069, "Boolean expression expected, but '%s' found at line %d, column %d");
    node->Children.push_back(Keep(std::move(next)));
  }
  return node;
}

// NOT covers the whole test that follows, its IS part included: NOT a = 1 IS UNKNOWN negates the
// outcome of a = 1 IS UNKNOWN.
TParsedNode TQDBExpression::ParseBooleanFactor() {
  CountRuleCall();
  const bool negated = TokenIs(rwNOT);
  if (negated) GetNextToken();
  TParsedNode test = ParseBooleanTest();
  if (!test || !negated) return test;
  return Wrap(NewBoolean(doNOT, Keep(std::move(test))));
}

// Handles an IS that follows a complete primary. For x IS NULL the IS is already gone, since
// ParseNullPredicate takes it inside the primary. In a = b IS NULL the comparison ends before IS,
// so the word NULL is met here and raises 30067.
TParsedNode TQDBExpression::ParseBooleanTest() {
  CountRuleCall();
  TParsedNode primary = ParseBooleanPrimary();
  if (!primary || !TokenIs(rwIS)) return primary;
  GetNextToken();
  const bool negated = TokenIs(rwNOT);
  if (negated) GetNextToken();
  // The tests need no node type of their own. Each is expressed as the primary itself or as one
  // wrapper around it: a = 1 IS FALSE becomes doNOT over the comparison, a = 1 IS UNKNOWN becomes
  // doISNULL over it.
  TQDBDataOperator wrapper = doUNDEFINED;  // none: the primary itself
  if (TokenIs(rwTRUE)) {
    wrapper = negated ? doNOT : doUNDEFINED;
  } else if (TokenIs(rwFALSE)) {
    wrapper = negated ? doUNDEFINED : doNOT;
  } else if (TokenIs(rwUNKNOWN)) {
    wrapper = negated ? doISNOTNULL : doISNULL;
  } else {
    RaiseExpected(30067, "TRUE, FALSE or UNKNOWN");
  }
  GetNextToken();
  if (wrapper == doUNDEFINED) return primary;
  return Wrap(NewBoolean(wrapper, Keep(std::move(primary))));
}

// The order decides what an opening parenthesis means. (a + 1) > 2 is tried first as a predicate,
// where the parentheses belong to a value; (a = 1 OR b = 2) does not fit there and is read as a
// nested condition. A bare value comes last, because tried earlier it would end before the
// operator that makes it a predicate.
TParsedNode TQDBExpression::ParseBooleanPrimary() {
  CountRuleCall();
  const std::int32_t mark = SaveTokenNo();
  if (TParsedNode predicate = ParsePredicate()) return predicate;
  RestoreTokenNo(mark);
  if (Token.TokenType == tktLeftParenthesis) {
    TNestingLevel level(*this);
    level.Deepen();
    GetNextToken();
    TParsedNode condition = ParseSearchCondition();
    // Only a condition closed by its ")" is one; else the next alternative is tried.
    if (condition && Token.TokenType == tktRightParenthesis) {
      GetNextToken();
      return condition;
    }
  }
  RestoreTokenNo(mark);
  return ParseRowValue();
}

// Takes the first predicate in table order that fits. Six of the eight begin with the same row
// value and part ways only at the word or symbol after it, so the token is put back before each
// attempt. It is not put back after the last failure; ParseBooleanPrimary does that.
TParsedNode TQDBExpression::ParsePredicate() {
  CountRuleCall();
  using TPredicateRule = TParsedNode (TQDBExpression::*)();
  static constexpr TPredicateRule Predicates[] = {
      &TQDBExpression::ParseBooleanLiteral, &TQDBExpression::ParseQuantifiedComparison,
      &TQDBExpression::ParseComparison,     &TQDBExpression::ParseLikePredicate,
      &TQDBExpression::ParseNullPredicate,  &TQDBExpression::ParseBetweenPredicate,
      &TQDBExpression::ParseInPredicate,    &TQDBExpression::ParseExistsPredicate,
  };
  const std::int32_t mark = SaveTokenNo();
  for (TPredicateRule rule : Predicates) {
    RestoreTokenNo(mark);
    if (TParsedNode node = (this->*rule)()) return node;
  }
  return {};
}

// A logical parameter counts as a literal only while it holds a value; a null one is left to
// ParseNullLiteral.
TParsedNode TQDBExpression::ParseBooleanLiteral() {
  CountRuleCall();
  TQDBVariant value;
  const TQDBVariant* parameter = nullptr;
  if (TokenIs(rwTRUE) || TokenIs(rwFALSE)) {
    value.SetAsBoolean(TokenIs(rwTRUE));
  } else if (Token.TokenType == tktParameter && Token.ParamValue != nullptr &&
             Token.ParamValue->DataType() == bftLogical && !Token.ParamValue->IsNull()) {
    value.Assign(*Token.ParamValue, true);
    parameter = Token.ParamValue;
  } else {
    return {};
  }
  GetNextToken();
  return MakeConstant(std::move(value), parameter);
}

// The word NULL and a null parameter of unknown type both become a null of type bftSignedInt32,
// while a typed null parameter keeps its type. ParseComparison depends on this: with = or <>
// against a field, a text or date null turns into a null test and an integer null stays a
// comparison.
TParsedNode TQDBExpression::ParseNullLiteral() {
  CountRuleCall();
  TQDBBaseFieldType type = bftSignedInt32;
  const TQDBVariant* parameter = nullptr;
  if (Token.TokenType == tktParameter && Token.ParamValue != nullptr && Token.ParamValue->IsNull()) {
    if (Token.ParamValue->DataType() != bftUnknown) type = Token.ParamValue->DataType();
    parameter = Token.ParamValue;
  } else if (!TokenIs(rwNULL)) {
    return {};
  }
  GetNextToken();
  return MakeConstant(TQDBVariant(type), parameter);
}

// Asks for a subquery of one row and one field. In (SELECT ...) = 3 the node is used as it is;
// when an operator of a value expression follows, the tokens are read a second time from the
// parenthesis on.
TParsedNode TQDBExpression::ParseRowValue() {
  CountRuleCall();
  const std::int32_t mark = SaveTokenNo();
  if (TParsedNode subquery = ParseSubquery(true, true)) {
    // "(SELECT ...) * 2": the subquery is an operand of a value expression.
    const bool operand = TokenTextIs(u"*") || TokenTextIs(u"/") || TokenTextIs(u"+") || TokenTextIs(u"-") ||
                         TokenTextIs(u"||");
    if (!operand) return subquery;
  }
  RestoreTokenNo(mark);
  return ParseRowValueElement();
}

TParsedNode TQDBExpression::ParseRowValueElement() {
  CountRuleCall();
  const std::int32_t mark = SaveTokenNo();
  // Null is tried before the value rules so that a null parameter, whatever its type, is taken by
  // ParseNullLiteral.
  if (TParsedNode null = ParseNullLiteral()) return null;
  RestoreTokenNo(mark);
  return ParseValueExpression();
}

// Parentheses are counted before it is known whether SELECT follows. ((SELECT ...)) gives openings
// = 2 and must be closed twice; for ((a + b) * 2) the tokens are put back and the value rules read
// them. From SELECT on the rule is committed, and a failure raises.
TParsedNode TQDBExpression::ParseSubquery(bool MustHaveOneRow, bool MustHaveOneField) {
  CountRuleCall();
  const std::int32_t mark = SaveTokenNo();
  std::int32_t openings = 0;
  while (Token.TokenType == tktLeftParenthesis) {
    ++openings;
    GetNextToken();
  }
  if (!TokenIs(rwSELECT)) {
    RestoreTokenNo(mark);
    return {};
  }
  TNestingLevel level(*this);
  level.Deepen();
  const TQDBSubqueryNodeFactory& factory = SubqueryNodeFactory();
  if (!factory)
    RaiseWithTokenText(OwnErrorCode::SubqueriesNotAvailable,
                       "Subqueries are not available: '%s' found at line %d, column %d");
  TParsedNode subquery = Wrap(factory(*LLex, LDataset, MustHaveOneRow, MustHaveOneField));
  // The factory has moved the lexer past the subquery, but Token still holds the SELECT. Without
  // this refresh the check for ")" would look at the wrong token.
  GetCurrentToken();
  ReadClosingParentheses(openings, 30496);
  return subquery;
}

// A Count of 0 reads nothing, which is what a subquery written without parentheses needs.
void TQDBExpression::ReadClosingParentheses(std::int32_t Count, std::int32_t Code) {
  for (std::int32_t i = 0; i < Count; ++i) {
    if (Token.TokenType != tktRightParenthesis) RaiseAtToken(Code, "Missing symbol ')' at line %d, column %d");
    GetNextToken();
  }
}

// Passes a token only when it is an operator. On doUNDEFINED the position is unchanged.
TQDBDataOperator TQDBExpression::ParseCompOp() {
  CountRuleCall();
  static constexpr std::pair<std::u16string_view, TQDBDataOperator> Operators[] = {
      {u"=", doEQ}, {u"<>", doNE}, {u"<", doLT}, {u">", doGT}, {u"<=", doLE}, {u">=", doGE}};
  for (const auto& [text, op] : Operators) {
    if (TokenTextIs(text)) {
      GetNextToken();
      return op;
    }
  }
  return doUNDEFINED;
}

// ANY and SOME give the same quantifier. As in ParseCompOp, no token is passed when none is found.
TQDBQuantifier TQDBExpression::ParseQuantifier() {
  CountRuleCall();
  TQDBQuantifier quantifier = qUNDEFINED;
  if (TokenIs(rwALL)) {
    quantifier = qALL;
  } else if (TokenIs(rwANY) || TokenIs(rwSOME)) {
    quantifier = qANY;
  } else {
    return qUNDEFINED;
  }
  GetNextToken();
  return quantifier;
}

// Fits a > ALL (SELECT ...), where the subquery may give many rows but must have one field. It
// returns nothing wherever the shape breaks off, so a > 5 falls through to ParseComparison, which
// reads a again.
TParsedNode TQDBExpression::ParseQuantifiedComparison() {
  CountRuleCall();
  TParsedNode left = ParseRowValue();
  if (!left) return {};
  const TQDBDataOperator op = ParseCompOp();
  const TQDBQuantifier quantifier = ParseQuantifier();
  if (op == doUNDEFINED || quantifier == qUNDEFINED) return {};
  TParsedNode subquery = ParseSubquery(false, true);
  if (!subquery) return {};
  return Wrap(std::make_unique<TQDBExprNodeComparison>(op, quantifier, Keep(std::move(left)), Keep(std::move(subquery)),
                                                       F3ValueLogic, FCaseInsensitive, FPartialKey));
}

// Works in three steps: cut partial-key marks, turn = or <> with a typed null into a null test,
// then choose two-valued or three-valued logic. The order matters, because the second step must
// know which constant the first one shortened.
TParsedNode TQDBExpression::ParseComparison() {
  CountRuleCall();
  TParsedNode left = ParseRowValue();
  if (!left) return {};
  const TQDBDataOperator op = ParseCompOp();
  if (op == doUNDEFINED) return {};
  TParsedNode right = ParseRowValue();
  if (!right) return {};

  bool partialKey = false;
  const TQDBExprNode* shortened = nullptr;
  // With partial keys on, name = 'Sm*' keeps the constant 'Sm' and the node is told to compare
  // partially. Without them the "*" stays an ordinary character.
  if (FPartialKey) {
    for (TQDBExprNode* operand : {left.get(), right.get()}) {
      if (!HasPartialKeyMark(operand)) continue;
      // The constant is about to change in place. Forgetting it keeps the memo from handing the
      // shortened text to a rule that reads the same token again.
      FMemo.Forget(operand);
      static_cast<TQDBExprNodeConst*>(operand)->TruncateForPartialCompare();
      partialKey = true;
      shortened = operand;
    }
  }

  if (op == doEQ || op == doNE) {
    // Both orders are tried, so a parameter may stand on either side. When :p is a null text, name
    // = :p becomes doISNULL over name, and name <> :p becomes doISNOTNULL.
    for (auto [field, constant] : {std::pair{&left, &right}, std::pair{&right, &left}}) {
      TQDBExprNodeConst* value = AsConstant(constant->get());
      // A text that lost its partial-key mark may be empty, which reads as null, yet it
      // was written as a text: it stays a comparison.
      if (!IsFieldNode(field->get()) || value == nullptr || value == shortened || !value->Value.IsNull()) continue;
      const TQDBVariant& null = value->Value;
      if (!IsTextType(null) && !null.IsDateTimeDataType()) continue;
      FMemo.Forget(value);
      // The reference named null points into this constant, so its type has to be tested before
      // the node is let go.
      constant->reset();
      return Wrap(NewBoolean(op == doEQ ? doISNULL : doISNOTNULL, Keep(std::move(*field))));
    }
  }

  bool threeValued = !((IsFieldNode(left.get()) && IsNullOrTextOrDateConstant(right.get())) ||
                       (IsFieldNode(right.get()) && IsNullOrTextOrDateConstant(left.get())));
  // An operand that is not a constant counts as possibly null, its value being unknown while
  // parsing. A text on one side therefore makes the comparison two-valued unless the other side is
  // a constant that holds a value.
  auto nullNow = [](TQDBExprNode* node) { return AsConstant(node) == nullptr || node->Value.IsNull(); };
  if ((IsTextType(left->Value) && nullNow(right.get())) || (IsTextType(right->Value) && nullNow(left.get()))) {
    threeValued = false;
  }
  return Wrap(std::make_unique<TQDBExprNodeComparison>(op, Keep(std::move(left)), Keep(std::move(right)), threeValued,
                                                       FCaseInsensitive, partialKey));
}

// Reads a value, an optional NOT, LIKE, a pattern and an optional ESCAPE. A NOT without LIKE
// returns nothing, which leaves NOT BETWEEN and NOT IN to the later predicates.
TParsedNode TQDBExpression::ParseLikePredicate() {
  CountRuleCall();
  TParsedNode value = ParseRowValue();
  if (!value) return {};
  const bool negated = TokenIs(rwNOT);
  if (negated) GetNextToken();
  if (!TokenIs(rwLIKE)) return {};
  GetNextToken();
  TParsedNode pattern = ParseRowValue();
  if (!pattern) return {};
  std::string escape;
  const bool hasEscape = TokenIs(rwESCAPE);
  if (hasEscape) {
    GetNextToken();
    const std::u16string text = Token.TokenType == tktParameter && Token.ParamValue != nullptr
                                    ? Token.ParamValue->AsWideString()
                                    : Token.Text;
    // The size counts UTF-16 units, so an empty text is refused and so is a character outside the
    // basic plane, which takes two units.
    if (text.size() != 1) {
      RaiseAtToken(20294, "Invalid escape character length (should be a single character) at line %d, column %d");
    }
    escape = plat::WideToAnsi(text);
    GetNextToken();
  }
  TQDBExprNodeConst* constant = AsConstant(pattern.get());
  // The pattern's value chose between a key comparison and LIKE.
  if (constant != nullptr) constant->DetachParameter();
  // A pattern that amounts to a partial key becomes an equality, or an inequality after NOT, with
  // the partial flag on. An ESCAPE clause rules this out whatever the pattern is.
  if (!hasEscape && constant != nullptr && constant->IsLikePatternEqualToPartialComparePattern()) {
    FMemo.Forget(constant);
    constant->TruncateForPartialCompare();
    return Wrap(std::make_unique<TQDBExprNodeComparison>(negated ? doNE : doEQ, Keep(std::move(value)),
                                                         Keep(std::move(pattern)), false, FCaseInsensitive, true));
  }
  auto like = std::make_unique<TQDBExprNodeBoolean>(negated ? doNOTLIKE : doLIKE, FCaseInsensitive, false, escape);
  like->Children.push_back(Keep(std::move(value)));
  like->Children.push_back(Keep(std::move(pattern)));
  return Wrap(std::move(like));
}

// For x IS TRUE this stops after IS without a result. The parser then goes back, reads x as a bare
// value and leaves the IS to ParseBooleanTest.
TParsedNode TQDBExpression::ParseNullPredicate() {
  CountRuleCall();
  TParsedNode value = ParseRowValue();
  if (!value || !TokenIs(rwIS)) return {};
  GetNextToken();
  const bool negated = TokenIs(rwNOT);
  if (negated) GetNextToken();
  if (!TokenIs(rwNULL)) return {};
  GetNextToken();
  return Wrap(NewBoolean(negated ? doISNOTNULL : doISNULL, Keep(std::move(value))));
}

// The AND between the bounds is consumed here, before ParseBooleanTerm can take it for a link. In
// a BETWEEN 1 AND 5 AND b = 2 the node gets a, 1 and 5, and the second AND joins the two
// conditions.
TParsedNode TQDBExpression::ParseBetweenPredicate() {
  CountRuleCall();
  TParsedNode value = ParseRowValue();
  if (!value) return {};
  const bool negated = TokenIs(rwNOT);
  if (negated) GetNextToken();
  if (!TokenIs(rwBETWEEN)) return {};
  GetNextToken();
  TParsedNode low = ParseRowValue();
  if (!low || !TokenIs(rwAND)) return {};
  GetNextToken();
  TParsedNode high = ParseRowValue();
  if (!high) return {};
  return Wrap(std::make_unique<TQDBExprNodeBoolean>(negated ? doNOTBETWEEN : doBETWEEN, Keep(std::move(value)),
                                                    Keep(std::move(low)), Keep(std::move(high)), true, false));
}

// The first child is the tested value and what follows is the list or one subquery: a IN (1, 2)
// gives the children a, 1 and 2.
TParsedNode TQDBExpression::ParseInPredicate() {
  CountRuleCall();
  TParsedNode value = ParseRowValue();
  if (!value) return {};
  const bool negated = TokenIs(rwNOT);
  if (negated) GetNextToken();
  if (!TokenIs(rwIN)) return {};
  GetNextToken();
  if (Token.TokenType != tktLeftParenthesis) return {};
  GetNextToken();
  TParsedNode node = Wrap(NewBoolean(negated ? doNOTIN : doIN, Keep(std::move(value))));
  if (TokenIs(rwSELECT)) {
    TNestingLevel level(*this);
    level.Deepen();
    const TQDBSubqueryNodeFactory& factory = SubqueryNodeFactory();
    if (!factory)
      RaiseWithTokenText(OwnErrorCode::SubqueriesNotAvailable,
                         "Subqueries are not available: '%s' found at line %d, column %d");
    node->Children.push_back(factory(*LLex, LDataset, false, true));
    GetCurrentToken();
    ReadClosingParentheses(1, 30496);
    return node;
  }
  // Items may follow one another with or without a comma. The loop ends at ")" or when no further
  // item can be read; in the second case the rule returns nothing and the items collected so far
  // are dropped.
  for (;;) {
    TParsedNode item = ParseValueExpression();
    if (!item) return {};
    node->Children.push_back(Keep(std::move(item)));
    if (Token.TokenType == tktComma) {
      GetNextToken();
    } else if (Token.TokenType == tktRightParenthesis) {
      GetNextToken();
      return node;
    }
  }
}

// The subquery may have any number of rows and fields, hence the two false arguments to the
// factory. Extra parentheses are counted and must be closed in equal number, else 30492 is raised.
TParsedNode TQDBExpression::ParseExistsPredicate() {
  CountRuleCall();
  if (!TokenIs(rwEXISTS)) return {};
  GetNextToken();
  std::int32_t openings = 0;
  while (Token.TokenType == tktLeftParenthesis) {
    ++openings;
    GetNextToken();
  }
  TNestingLevel level(*this);
  level.Deepen();
  const TQDBSubqueryNodeFactory& factory = SubqueryNodeFactory();
  if (!factory)
    RaiseWithTokenText(OwnErrorCode::SubqueriesNotAvailable,
                       "Subqueries are not available: '%s' found at line %d, column %d");
  TParsedNode subquery = Wrap(factory(*LLex, LDataset, false, false));
  GetCurrentToken();
  ReadClosingParentheses(openings, 30492);
  return Wrap(NewBoolean(doEXISTS, Keep(std::move(subquery))));
}

}  // namespace qdb
