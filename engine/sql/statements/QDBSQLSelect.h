#pragma once
// TQDBSQLSelect: one query block: SELECT [ALL | DISTINCT] [TOP n [, m]] list
// [INTO target] FROM items [WHERE ...] [GROUP BY ...] [HAVING ...] [ORDER BY ...]. It
// parses its clauses in that fixed order and stops at the first token it cannot use,
// which is left to the enclosing query expression. BuildAOTree turns it into an
// operator tree; the select list's expressions pass to the operators that compute them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBSelectListItem.h"
#include "engine/sql/statements/QDBSQLCursorCommand.h"

namespace qdb {

class TQDBAOGroupBy;
class TQDBExpression;
class TKeptParameterValues;
class TQDBTableReference;

class TQDBSQLSelect : public TQDBSQLCursorCommand {
public:
  ~TQDBSQLSelect() override;

  std::unique_ptr<TQDBAO> BuildAOTree(TQDBDataSet& Query, bool RequestLive, TQDBAO* ParentQueryAO,
                                      TQDBCursor* ParentCursor, bool AllowNotAppliedConditions) override;
  bool AllConditionsApplied() override;
  // Calls Visit for every plain table of the FROM items, subqueries included.
  void ForEachFromTable(const std::function<void(const TQDBTableReference&)>& Visit) const;
  // Notes the parameter constants of the select list and the WHERE and HAVING
  // conditions (a FROM item's own conditions are not looked at).
  void NoteParameterValues(TKeptParameterValues& Values) const;
  // The last tree built copies the rows of one table as they are: a result not asked
  // for live, of one table, without grouping, TOP or computed items.
  bool BuiltTableCopy() const { return FBuiltTableCopy; }

  bool Distinct = false;
  // TOP n, m: -1 when not given.
  std::int32_t TopRowCount = -1;
  std::int32_t FirstRowNo = -1;
  // The select list is a lone "*".
  bool AllFields = false;
  // The items own their value expressions until an operator takes one over.
  std::vector<TQDBSelectListItem> SelectList;
  std::vector<std::unique_ptr<TQDBTableReference>> FromTables;
  std::unique_ptr<TQDBExpression> SearchCondition;
  TQDBFields GroupByFields;
  std::unique_ptr<TQDBExpression> HavingCondition;

protected:
  friend class TQDBSQLCommand;
  TQDBSQLSelect(TQDBLexer& Lexer, TQDBDataSet& Query);
  void Parse() override;

private:
  // Clauses, in the order Parse calls them.
  void ParseSelectKeyword();
  void ParseSetQuantifier();
  void ParseTop();
  std::int32_t ParseTopNumber(std::int32_t Code);
  void ParseSelectList();
  void ParseSelectListItem();
  bool SelectListHasColumn(const std::string& TableName, const std::string& FieldName) const;
  bool SelectListHasName(const std::string& TableName, const std::string& Name) const;
  std::string MakeUniquePseudonym(const std::string& TableName, const std::string& FieldName) const;
  void ParseInto();
  void ParseFrom();
  // Fills Target (a new item appended to FromTables when nullptr), with the joins that
  // follow when WithJoins; false when the current token starts no FROM item.
  bool ParseTableReference(TQDBTableReference* Target, bool WithJoins);
  void ParseSubqueryReference(TQDBTableReference& Target);
  void ParseTable(TQDBTableReference& Target);
  void ParseJoins(TQDBTableReference& Left);
  std::unique_ptr<TQDBExpression> ParseJoinOn();
  void ParseJoinUsing(std::vector<std::string>& Fields);
  // A condition after its keyword: WHERE, ON and HAVING.
  std::unique_ptr<TQDBExpression> ParseCondition(bool WithInMemory);
  void ParseGroupBy();
  // Column references separated by commas (GROUP BY): 10409 for an item that is no
  // plain column, 10410 for a token after a comma that starts none.
  void ParseFieldList(TQDBFields& Fields);
  void ParseHaving();
  TQDBTableReference& AppendFromTable();

  // Building the operator tree.
  // The FROM items below the select list: a comma list becomes a left-deep chain of
  // joins keyed by the WHERE condition's equalities. A FROM item's own operators never
  // depend on the statement's RequestLive.
  std::unique_ptr<TQDBAO> BuildFromListAO(TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor,
                                          bool AllowNotAppliedConditions);
  std::unique_ptr<TQDBAO> BuildTableReferenceAO(TQDBTableReference& Reference, TQDBAO* ParentQueryAO,
                                                TQDBCursor* ParentCursor, bool AllowNotAppliedConditions);
  std::unique_ptr<TQDBAO> BuildTableAO(TQDBTableReference& Reference);
  std::unique_ptr<TQDBAO> BuildJoinAO(TQDBTableReference& Reference, TQDBAO* ParentQueryAO,
                                      TQDBCursor* ParentCursor, bool AllowNotAppliedConditions);
  std::unique_ptr<TQDBAO> BuildSubqueryAO(TQDBTableReference& Reference, TQDBAO* ParentQueryAO,
                                          TQDBCursor* ParentCursor, bool AllowNotAppliedConditions);
  void ExtractReferenceJoinConditions(TQDBTableReference& Reference, TQDBAO& Left, TQDBAO& Right,
                                      std::vector<TQDBSelectListItem>& List1, std::vector<TQDBSelectListItem>& List2);
  bool IsGrouped();
  void ApplyWhere(TQDBAO& AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor);

  bool FSubqueryHasNotAppliedConditions = false;
  bool FBuiltTableCopy = false;
};

}  // namespace qdb
