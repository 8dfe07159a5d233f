#pragma once
// TQDBExpression: the one object through which the engine parses, binds and evaluates an
// expression. It owns a tree of nodes built by a backtracking recursive-descent parser
// (every grammar rule is a private operation below), binds the tree to a cursor, a
// record buffer or an operator, evaluates the root, hands parts of a condition to the
// operators and to index scans, and takes them back.
//
// Backtracking re-reads tokens, so the parser remembers, within one parse, what the
// rules that alternatives share gave at each start token (TParseMemo): the work stays
// polynomial in the tokens. Nesting beyond MaxNestingDepth raises 30064, so that the
// deepest tree accepted parses, evaluates and frees on a small stack.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/expressions/ParseMemo.h"
#include "engine/sql/lexer/Token.h"
#include "engine/sql/nodes/QDBExprNode.h"
#include "engine/storage/expressions/QDBBaseExpression.h"

namespace plat {
class TVariant;
}

namespace qdb {

class TQDBLexer;
class TQDBExprNodeCase;

class TQDBExpression : public TQDBBaseExpression {
public:
  // Opening parentheses, function calls, CASE and subqueries nested in one another, and
  // links of OR, "*" and "/" chains (which build trees as deep as they are long).
  static constexpr std::int32_t MaxNestingDepth = 96;

  TQDBExpression();
  explicit TQDBExpression(TQDBExprNode::TNodePtr RootNode);
  ~TQDBExpression() override;
  TQDBExpression(const TQDBExpression&) = delete;
  TQDBExpression& operator=(const TQDBExpression&) = delete;

  // Parsing entry points; each leaves its tree in the root. Dataset is the query an
  // SQL expression belongs to, handed on to the subquery nodes as it is (nullptr for
  // a filter or a default).
  void ParseForFilter(TQDBCursor* Cursor, const std::u16string& Filter, bool CaseInsensitive, bool PartialKey);
  // The text in the engine code page, widened.
  void ParseForFilter(TQDBCursor* Cursor, const std::string& Filter, bool CaseInsensitive, bool PartialKey) override;
  void ParseForLocate(TQDBCursor* Cursor, const std::string& FieldNames, const plat::TVariant& KeyValues,
                      bool CaseInsensitive, bool PartialKey) override;
  void ParseForIsAnyRecordMatchCondition(TQDBCursor* Cursor, const std::string& FieldName,
                                         TQDBDataOperator Operator, const TQDBVariant& Value) override;
  bool ParseForDefaultValueExpression(const std::string& DefaultValue) override;
  bool ParseForDefaultValueExpression(const std::u16string& DefaultValue);
  // Dataset, when given, is the statement's query component (a TQDBDataSet): its
  // database and session are those LASTAUTOINC opens its table in.
  void ParseForBooleanExpression(void* Dataset, TQDBLexer* Lexer);
  void ParseForValueExpression(void* Dataset, TQDBLexer* Lexer);
  void ParseForRowSubqueryExpression(void* Dataset, TQDBLexer* Lexer);

  // Binding and evaluation.
  void AssignCursor(TQDBCursor* Cursor, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) override;
  void AssignCursorBuffer(std::uint8_t* Buffer, bool ApplyToParentQueryFields) override;
  void AssignAO(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor);
  TQDBVariant* GetValue(bool TrueFalseNullLogic) override;
  bool GetResult() override;

  // Forwarded to the root; without one the answers are nullptr, false, aftUnknown, 0
  // and true (CanBeUsedInGroupBy), and the others do nothing.
  void ResetSubqueryFieldValues();
  TQDBVariant* GetSubqueryFieldValue(std::int32_t FieldNo);
  bool IsAggregated();
  bool IsAggregatedCountAll();
  void Init();
  void Accumulate();
  void SetCountAll(std::int32_t RecordCount);
  TQDBAdvancedFieldType GetDataType();
  std::int32_t GetDataSize();
  std::int32_t GetPrecision();
  bool CanBeUsedInGroupBy(const std::string& GroupByFields);
  void ReplacePseudonyms(const std::vector<TQDBSelectListItem>& SelectList);

  // Shape questions.
  bool IsEmpty() override;
  bool IsField() const;
  bool IsFieldsExpression() const;
  // 30198 "Node is not a field" when the root is not a field node.
  void GetFieldInfo(std::string& TableName, std::string& FieldName) const;

  // Tree surgery.
  void MoveAndNodesToRoot();
  // A node lent to a scan comes back from FLentNodes; one the tree holds already is
  // left alone; any other is taken over. Each becomes the root or the root's last child.
  void AddNode(TQDBExprNode* Node) override;
  void AddAndMoveNodesFromExpression(TQDBExpression& Expr);
  void ApplyFilterParts(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor, bool AllowRecurse,
                        bool ForHavingClause);
  std::int32_t ExtractJoinConditions(TQDBAO* AO1, TQDBAO* AO2, std::vector<TQDBSelectListItem>& FieldList1,
                                     std::vector<TQDBSelectListItem>& FieldList2);

  // Index scan conditions.
  void CreateIndexScanConditions(TQDBIndexDefs& IndexDefs, TQDBScanSearchConditionArray& ScanConditions,
                                 std::int32_t SessionID) override;
  void TryCreateIndexScanConditionsFromNode(TQDBExprNode& Node, TQDBIndexDefs& IndexDefs,
                                            TQDBScanSearchConditionArray& ScanConditions, std::int32_t SessionID);
  bool ExtendMultiFieldIndexCondition(TQDBScanSearchCondition& ScanCondition, TQDBIndexDef& IndexDef) override;
  bool ExtendMultiFieldIndexConditionFromNode(TQDBExprNode& Node, TQDBScanSearchCondition& ScanCondition,
                                              TQDBIndexDef& IndexDef);
  // The nodes the two conditions name leave the tree for FLentNodes, each once
  // however often they are named; AddNode gives them back.
  void RemoveExtractedNodes(TQDBScanSearchConditionArray& ScanConditions, std::int32_t ScanConditionNo,
                            std::int32_t ScanEndConditionNo) override;

  TQDBExprNode* Root() const { return FRootExprNode.get(); }

  bool InMemory = false;
  std::string FDatabaseName;
  std::string FSessionName;
  // Rule calls of the parses so far: the work a text costs.
  std::int64_t RuleCallCount() const { return FRuleCalls; }

private:
  using TNodePtr = TQDBExprNode::TNodePtr;

  // Token operations.
  bool GetCurrentToken();
  bool GetNextToken();
  std::int32_t SaveTokenNo() const;
  void RestoreTokenNo(std::int32_t TokenNo);
  bool TokenIs(TReservedWord Word) const { return IsReservedWord(Token, Word); }
  bool TokenTextIs(std::u16string_view Text) const;
  std::string TokenText() const;
  [[noreturn]] void RaiseExpected(std::int32_t Code, std::string_view Expected) const;
  [[noreturn]] void RaiseAtToken(std::int32_t Code, std::string_view Template) const;
  [[noreturn]] void RaiseWithTokenText(std::int32_t Code, std::string_view Template) const;
  void ExpectAndPass(std::u16string_view Text, std::int32_t Code);
  // Runs a rule that alternatives share through the memo.
  template <class Rule>
  TParsedNode Remembered(TParseRule RuleId, Rule&& Parse);
  TParsedNode Wrap(TNodePtr Node);
  TNodePtr Keep(TParsedNode Node);
  void CountRuleCall() { ++FRuleCalls; }
  void ParseEntryBegin(void* Dataset, TQDBLexer* Lexer);

  // Moves Node, the root or reached from it through AND nodes, into FLentNodes.
  void Lend(const TQDBExprNode* Node);
  // Whether Node is the root or lies in the AND chain below it.
  bool Holds(const TQDBExprNode* Node) const;

  // Conditions and predicates.
  TParsedNode ParseSearchCondition();
  TParsedNode ParseBooleanTerm();
  TParsedNode ParseBooleanFactor();
  TParsedNode ParseBooleanTest();
  TParsedNode ParseBooleanPrimary();
  TParsedNode ParsePredicate();
  TParsedNode ParseBooleanLiteral();
  TParsedNode ParseQuantifiedComparison();
  TParsedNode ParseComparison();
  TParsedNode ParseLikePredicate();
  TParsedNode ParseNullPredicate();
  TParsedNode ParseBetweenPredicate();
  TParsedNode ParseInPredicate();
  TParsedNode ParseExistsPredicate();
  TParsedNode ParseRowValue();
  TParsedNode ParseRowValueElement();
  TParsedNode ParseSubquery(bool MustHaveOneRow, bool MustHaveOneField);
  TParsedNode ParseNullLiteral();
  TQDBDataOperator ParseCompOp();
  TQDBQuantifier ParseQuantifier();
  void ReadClosingParentheses(std::int32_t Count, std::int32_t Code);

  // Values, functions and literals.
  TParsedNode ParseValueExpression();
  TParsedNode ParseNumericValueExpression();
  TParsedNode ParseTerm();
  TParsedNode ParseFactor();
  TParsedNode ParseNumericPrimary();
  TParsedNode ParseValueExpressionPrimary();
  TParsedNode ParseParenthesizedValue();
  TParsedNode ParseUnsignedLiteral();
  TParsedNode ParseUnsignedNumericLiteral();
  TParsedNode ParseGeneralLiteral();
  TParsedNode ParseCharacterStringLiteral();
  TParsedNode ParseDateTimeLiteral();
  TParsedNode ParseColumnReference();
  TParsedNode ParseCountAll();
  TParsedNode ParseSetFunction();
  TParsedNode ParseCast();
  TParsedNode ParseCastOperand();
  TParsedNode ParseNumericValueFunction();
  TParsedNode ParsePositionExpression();
  TParsedNode ParseExtractExpression();
  TParsedNode ParseLengthExpression();
  TParsedNode ParseLastAutoincFunction();
  TParsedNode ParseRowNumFunction();
  TParsedNode ParseMathFunctions();
  TParsedNode ParseMathFunction(TReservedWord Word, TQDBDataOperator Operator, std::string_view Name);
  TParsedNode ParsePowerFunction();
  TParsedNode ParseRoundFunction();
  TParsedNode ParseStringValueExpression();
  TParsedNode ParseConcatenation();
  TParsedNode ParseCharacterPrimary();
  TParsedNode ParseStringValueFunction();
  TParsedNode ParseTextFunction(TQDBDataOperator Operator);
  TParsedNode ParseToString();
  TParsedNode ParseSubstring();
  TParsedNode ParseDateTimeValue();
  TParsedNode ParseToDate();
  TParsedNode ParseDateArithmetic();
  TParsedNode ParseCaseExpression();
  TParsedNode ParseCoalesce();
  TParsedNode ParseCase();
  TParsedNode ParseSimpleCase();
  TParsedNode ParseSearchedCase();
  void ParseCaseResult(TQDBExprNodeCase& Node, std::int32_t ThenCode, std::int32_t ResultCode);
  void ParseCaseElseAndEnd(TQDBExprNodeCase& Node, std::int32_t ElseCode, std::int32_t EndCode);
  TParsedNode ParseMimeToBin();
  // Parameter: the bound value the constant was read from, when it was a parameter.
  TParsedNode MakeConstant(TQDBVariant Value, const TQDBVariant* Parameter = nullptr);
  TParsedNode MakeFieldNode(const std::string& FieldName, const std::string& TableName);

  TQDBLexer* LLex = nullptr;
  TToken Token;
  TQDBCursor* LCursor = nullptr;
  void* LDataset = nullptr;
  TNodePtr FRootExprNode;
  // Nodes an index scan serves: out of the tree while the scan runs, yet owned here,
  // so that every node has one owner on every path.
  std::vector<TNodePtr> FLentNodes;
  bool FCaseInsensitive = false;
  bool FPartialKey = false;
  bool F3ValueLogic = true;
  std::int64_t FRuleCalls = 0;
  std::int32_t FNestingDepth = 0;
  TParseMemo FMemo;

  friend class TNestingLevel;
};

}  // namespace qdb
