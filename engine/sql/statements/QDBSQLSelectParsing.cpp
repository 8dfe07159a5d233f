// The clauses of a query block, parsed in their fixed order.
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/statements/NodeFactoryScopes.h"
#include "engine/sql/operators/QDBAO.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/statements/QDBSQLSelect.h"
#include "engine/sql/statements/QDBSQLUnion.h"
#include "engine/sql/statements/QDBTableReference.h"
#include "platform/text/CodePage.h"

namespace qdb {

namespace {

// Reads one query block from the lexer into the fields that the building of the operator tree uses
// later. Parse calls the clause methods in a fixed order, and they share one lookahead, Token: a
// method for an optional clause returns without consuming anything when Token is not its keyword,
// and otherwise leaves Token on the first token it did not use. Expressions read from the lexer
// themselves, so GetCurrentToken must follow them to bring Token up to date. The select list has
// to be read before the conditions, because they are resolved against it. Syntax errors leave by
// exception.
bool IsJoinKeyword(const TToken& Token) {
  for (TReservedWord word : {rwCROSS, rwNATURAL, rwINNER, rwLEFT, rwRIGHT, rwFULL, rwOUTER, rwJOIN})
    if (IsReservedWord(Token, word)) return true;
  return false;
}

}  // namespace

TQDBSQLSelect::TQDBSQLSelect(TQDBLexer& Lexer, TQDBDataSet& Query) : TQDBSQLCursorCommand(Lexer, Query) {}

// ValueExpr is a raw pointer, so an operator that takes an expression over must leave null in this
// list, or it would be deleted twice. Deleting null does nothing.
TQDBSQLSelect::~TQDBSQLSelect() {
  // The expressions no operator took over are still the select's.
  for (TQDBSelectListItem& item : SelectList) delete item.ValueExpr;
}

void TQDBSQLSelect::Parse() {
  if (!GetCurrentToken()) throw EQDBException(30155, "Blank SQL command");
  // Subqueries may stand in every clause; aggregates only in the select list and HAVING.
  TSubqueryFactoryScope subqueries(LQuery);
  // Both scope objects act until Parse returns. ParseSelectListItem and ParseHaving each open a
  // scope with true inside this one, for their own length.
  TAggregateFactoryScope noAggregates(false);
  ParseSelectKeyword();
  ParseSetQuantifier();
  ParseTop();
  ParseSelectList();
  ParseInto();
  ParseFrom();
  if (GetCurrentToken() && IsReservedWord(Token, rwWHERE)) {
    GetNextToken();
    SearchCondition = ParseCondition(true);
  }
  ParseGroupBy();
  ParseHaving();
  ParseOrderBy();
}

void TQDBSQLSelect::ParseSelectKeyword() {
  if (!IsReservedWord(Token, rwSELECT))
    RaiseWithTokenText(30156, "SQL token expected, but '%s' found at line %d, column %d");
  GetNextToken();
}

void TQDBSQLSelect::ParseSetQuantifier() {
  if (IsReservedWord(Token, rwALL)) {
    GetNextToken();
  } else if (IsReservedWord(Token, rwDISTINCT)) {
    Distinct = true;
    GetNextToken();
  }
}

// The count comes first and the starting row second: "top 10, 21" gives TopRowCount 10 and
// FirstRowNo 21. Without the comma FirstRowNo stays -1.
void TQDBSQLSelect::ParseTop() {
  if (!IsReservedWord(Token, rwTOP)) return;
  GetNextToken();
  TopRowCount = ParseTopNumber(30158);
  if (Token.TokenType == tktComma) {
    GetNextToken();
    FirstRowNo = ParseTopNumber(30159);
  }
}

std::int32_t TQDBSQLSelect::ParseTopNumber(std::int32_t Code) {
  std::int32_t value = 0;
  if (Token.TokenType == tktInt) {
    value = static_cast<std::int32_t>(std::stol(TokenText()));
  } else if (Token.TokenType == tktParameter && Token.ParamValue != nullptr) {
    // The parameter's value is read during parsing and kept as a plain number, so a value bound
    // later does not reach this block unless it is parsed again.
    value = Token.ParamValue->AsInteger();
  } else {
    RaiseWithTokenText(Code, "Integer expected, but '%s' found at line %d, column %d");
  }
  GetNextToken();
  return value;
}

void TQDBSQLSelect::ParseSelectList() {
  // A leading "*" ends the list at once and leaves SelectList empty. In "select *, a from t" the
  // comma is therefore still there when ParseFrom looks for FROM, and it raises 30184. "t.*" does
  // not come this way: it is read as an item whose AllFields is set.
  if (Token.TokenType != tktNone && Token.Text == u"*") {
    AllFields = true;
    GetNextToken();
    return;
  }
  for (;;) {
    ParseSelectListItem();
    if (!GetCurrentToken() || Token.TokenType != tktComma) return;
    GetNextToken();
  }
}

void TQDBSQLSelect::ParseSelectListItem() {
  TAggregateFactoryScope aggregates(true);
  auto expression = std::make_unique<TQDBExpression>();
  expression->InMemory = LQuery.InMemory();
  expression->ParseForValueExpression(&LQuery, &LLex);
  GetCurrentToken();
  if (expression->IsEmpty())
    RaiseWithTokenText(30160, "Expression expected, but '%s' found at line %d, column %d");
  TQDBSelectListItem item;
  if (IsReservedWord(Token, rwAS)) {
    GetNextToken();
    // After AS a name is required, and a reserved word does not count as one. Without AS the name
    // is optional, and the same token test lets FROM or a comma end the item.
    if (!TTokenTypes{tktString, tktQuotedString, tktBracketedString}.Contains(Token.TokenType))
      RaiseWithTokenText(30162, "Field pseudonym expected, but '%s' found at line %d, column %d");
    item.Pseudonym = TokenText();
    GetNextToken();
  } else if (TTokenTypes{tktString, tktQuotedString, tktBracketedString}.Contains(Token.TokenType)) {
    item.Pseudonym = TokenText();
    GetNextToken();
  }
  item.IsExpression = !expression->IsField();
  // A plain column keeps only its names; its expression is freed at the end of this method and
  // ValueExpr stays null. In "select a, a" the second item finds the first one, stays an
  // expression and gets the name a_1, unless it was given a pseudonym. "*" is exempt, so "t.*" may
  // be repeated.
  if (!item.IsExpression) {
    std::string tableName, fieldName;
    expression->GetFieldInfo(tableName, fieldName);
    if (fieldName != "*" && SelectListHasColumn(tableName, fieldName)) {
      // A column already in the list is computed again under a name of its own.
      item.IsExpression = true;
      item.IsDuplicatedField = true;
      if (item.Pseudonym.empty()) item.Pseudonym = MakeUniquePseudonym(tableName, fieldName);
    } else {
      item.TableName = tableName;
      item.FieldName = fieldName;
      item.AllFields = fieldName == "*";
    }
  }
  // From here on the pointer belongs to the item, and the destructor of the select frees it if no
  // operator takes it.
  if (item.IsExpression) item.ValueExpr = expression.release();
  SelectList.push_back(std::move(item));
}

bool TQDBSQLSelect::SelectListHasColumn(const std::string& TableName, const std::string& FieldName) const {
  for (const TQDBSelectListItem& item : SelectList) {
    // Names are compared as written: "a" and "t.a" count as different columns even when t is the
    // only table. Computed items are passed over, since they carry no column name to compare.
    if (!item.IsExpression && AsciiSameText(item.TableName, TableName) && AsciiSameText(item.FieldName, FieldName))
      return true;
  }
  return false;
}

bool TQDBSQLSelect::SelectListHasName(const std::string& TableName, const std::string& Name) const {
  for (const TQDBSelectListItem& item : SelectList) {
    if (!AsciiSameText(item.TableName, TableName)) continue;
    if (AsciiSameText(item.FieldName, Name) || AsciiSameText(item.Pseudonym, Name)) return true;
  }
  return false;
}

std::string TQDBSQLSelect::MakeUniquePseudonym(const std::string& TableName, const std::string& FieldName) const {
  for (int n = 1;; ++n) {
    std::string name = FieldName + "_" + std::to_string(n);
    if (!SelectListHasName(TableName, name)) return name;
  }
}

void TQDBSQLSelect::ParseInto() {
  IntoTable.clear();
  IntoDatabase.clear();
  IntoMemory = false;
  IntoImmediate = false;
  if (!GetCurrentToken() || !IsReservedWord(Token, rwINTO)) return;
  ExpectNextToken(kTableNameTokens, 30165, kTableNameExpected);
  if (IsReservedWord(Token, rwMEMORY)) {
    IntoMemory = true;
    GetNextToken();
    if (IsReservedWord(Token, rwIMMEDIATE)) {
      IntoImmediate = true;
      GetNextToken();
    }
  }
  // Whether the first name is a table or a database is known only after the next token. For "into
  // d.t" IntoTable is first d; the dot moves it to IntoDatabase, and IntoTable becomes t.
  IntoTable = NameText();
  if (GetNextToken() && Token.TokenType == tktDot) {
    IntoDatabase = IntoTable;
    ExpectNextToken({tktString, tktQuotedString, tktBracketedString, tktParameter}, 30166, kTableNameExpected);
    IntoTable = NameText();
    GetNextToken();
  }
}

void TQDBSQLSelect::ParseFrom() {
  // At the end of the command the message names no token.
  if (!GetCurrentToken()) Token.Text.clear();
  if (!IsReservedWord(Token, rwFROM)) RaiseExpected(30184, "FROM");
  // The code tells where a table name was missing: 30180 right after FROM, 30181 after a comma.
  // The GetNextToken at the top of the loop steps over FROM in the first round and over the comma
  // in later ones.
  std::int32_t code = 30180;
  for (;;) {
    GetNextToken();
    if (!kTableNameTokens.Contains(Token.TokenType) && Token.TokenType != tktLeftParenthesis)
      RaiseWithTokenText(code, kTableNameExpected);
    ParseTableReference(nullptr, true);
    if (!GetCurrentToken() || Token.TokenType != tktComma) return;
    code = 30181;
  }
}

TQDBTableReference& TQDBSQLSelect::AppendFromTable() {
  // The vector holds pointers, so the returned reference stays valid when further items are
  // appended.
  return *FromTables.emplace_back(std::make_unique<TQDBTableReference>());
}

bool TQDBSQLSelect::ParseTableReference(TQDBTableReference* Target, bool WithJoins) {
  // This set also lets the reserved word SELECT through, which is how a subquery gets here. For
  // "(select a from t) x" the parenthesis is taken further down, the recursive call finds SELECT,
  // and x is read after the closing parenthesis.
  if (kTableNameTokens.Contains(Token.TokenType)) {
    TQDBTableReference& target = Target ? *Target : AppendFromTable();
    if (IsReservedWord(Token, rwSELECT))
      ParseSubqueryReference(target);
    else
      ParseTable(target);
    if (WithJoins) ParseJoins(target);
    return true;
  }
  if (Token.TokenType != tktLeftParenthesis) return false;
  GetNextToken();
  TQDBTableReference& target = Target ? *Target : AppendFromTable();
  // The recursion fills the same target, so parentheses add no second entry to FromTables. Joins
  // are allowed inside them even when the caller wants none behind them, which lets "a join (b
  // join c on ...) on ..." nest to the right.
  if (!ParseTableReference(&target, true))
    RaiseWithTokenText(30179, "Field name expected, but '%s' found at line %d, column %d");
  if (GetCurrentToken() && Token.TokenType == tktRightParenthesis) GetNextToken();
  // A parenthesised item is known by the name behind the parenthesis: "(t x) y" ends up as y.
  target.Pseudonym.clear();
  CheckPseudonym(target.Pseudonym);
  if (WithJoins) ParseJoins(target);
  return true;
}

void TQDBSQLSelect::ParseSubqueryReference(TQDBTableReference& Target) {
  // The subquery reads from the same lexer and leaves it behind its last token, so Token has to be
  // fetched again.
  Target.MakeSubQuery(LLex, LQuery);
  GetCurrentToken();
}

void TQDBSQLSelect::ParseTable(TQDBTableReference& Target) {
  bool inMemory = LQuery.InMemory();
  if (IsReservedWord(Token, rwMEMORY)) {
    inMemory = true;
    GetNextToken();
  }
  std::string databaseName;
  std::string tableName;
  // A parameter can carry database and table in one string, which is split here. A name written in
  // the command is divided by its dot token below.
  if (Token.TokenType == tktParameter)
    SplitQuotedTableName(NameText(), databaseName, tableName);
  else
    tableName = TokenText();
  if (GetNextToken() && Token.TokenType == tktDot) {
    databaseName = tableName;
    GetNextToken();
    tableName = NameText();
    GetNextToken();
  }
  Target.TableType = attTable;
  Target.DatabaseName = databaseName;
  Target.TableName = tableName;
  Target.InMemory = inMemory;
  // The pseudonym stands between the table name and PASSWORD, so it has to be read first.
  CheckPseudonym(Target.Pseudonym);
  if (GetCurrentToken() && IsReservedWord(Token, rwPASSWORD)) {
    GetNextToken();
    if (Token.TokenType != tktQuotedString && Token.TokenType != tktParameter)
      RaiseWithTokenText(30178,
                         "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d");
    Target.Password = NameText();
    GetNextToken();
  }
}

void TQDBSQLSelect::ParseJoins(TQDBTableReference& Left) {
  // Whether a join keyword was read in this chain: it is not reset between its joins.
  bool keywordRead = false;
  // In "a left outer join b on ... join c on ..." the first round turns Left into the join of a
  // and b, and the second makes that join the left side of the one with c. Left is changed in
  // place, so the caller's reference ends up as the outermost join.
  while (GetCurrentToken() && Token.TokenType == tktReservedWord && IsJoinKeyword(Token)) {
    bool natural = false;
    TQDBJoinType joinType = ajtInner;
    // Each keyword of a join must be followed by another reserved word.
    const auto takeKeyword = [this, &keywordRead](std::int32_t Code) {
      keywordRead = true;
      GetNextToken();
      if (Token.TokenType != tktReservedWord) RaiseWithTokenText(Code, kUnexpectedToken);
    };
    bool innerRead = false;
    if (IsReservedWord(Token, rwCROSS)) {
      joinType = ajtCross;
      takeKeyword(30168);
    } else {
      if (IsReservedWord(Token, rwNATURAL)) {
        natural = true;
        takeKeyword(30169);
      }
      if (IsReservedWord(Token, rwINNER)) {
        innerRead = true;
        takeKeyword(30170);
      } else if (IsReservedWord(Token, rwLEFT)) {
        joinType = ajtLeftOuter;
        takeKeyword(30171);
      } else if (IsReservedWord(Token, rwRIGHT)) {
        joinType = ajtRightOuter;
        takeKeyword(30172);
      } else if (IsReservedWord(Token, rwFULL)) {
        joinType = ajtFullOuter;
        takeKeyword(30173);
      }
      if (!innerRead && keywordRead && IsReservedWord(Token, rwOUTER)) takeKeyword(30174);
    }
    // With no join keyword consumed so far, the token is left to the caller. Once one was consumed
    // there is no way back, and a missing JOIN is an error.
    if (!IsReservedWord(Token, rwJOIN)) {
      if (keywordRead) RaiseExpected(30175, "JOIN");
      return;
    }
    GetNextToken();
    // Kept out of FromTables: MakeJoin hands it to the join, so a whole chain counts as one FROM
    // item.
    auto right = std::make_unique<TQDBTableReference>();
    // The right side takes no joins of its own: the chain nests to the left.
    if (!ParseTableReference(right.get(), false)) RaiseWithTokenText(30176, kTableNameExpected);
    std::unique_ptr<TQDBExpression> on = ParseJoinOn();
    std::vector<std::string> usingFields;
    // USING is looked for only when there was no ON. A join with neither is accepted here; for an
    // inner one BuildJoinAO can still take its keys from WHERE.
    if (!on) ParseJoinUsing(usingFields);
    Left.MakeJoin(std::move(right), joinType, natural, std::move(usingFields), std::move(on));
  }
}

std::unique_ptr<TQDBExpression> TQDBSQLSelect::ParseJoinOn() {
  if (!GetCurrentToken() || !IsReservedWord(Token, rwON)) return nullptr;
  GetNextToken();
  return ParseCondition(true);
}

void TQDBSQLSelect::ParseJoinUsing(std::vector<std::string>& Fields) {
  if (!GetCurrentToken() || !IsReservedWord(Token, rwUSING)) return;
  GetNextToken();
  if (Token.TokenType != tktLeftParenthesis) RaiseExpected(30167, "(");
  GetNextToken();
  ParseColumnNameList(Fields);
  if (GetCurrentToken() && Token.TokenType == tktRightParenthesis) GetNextToken();
}

std::unique_ptr<TQDBExpression> TQDBSQLSelect::ParseCondition(bool WithInMemory) {
  auto condition = std::make_unique<TQDBExpression>();
  // Only HAVING passes false, and its condition then keeps the default InMemory of a new
  // expression.
  if (WithInMemory) condition->InMemory = LQuery.InMemory();
  condition->ParseForBooleanExpression(&LQuery, &LLex);
  // Lets a condition use names given in the select list. With a lone "*" the list is empty and
  // there are none to replace.
  if (!AllFields) condition->ReplacePseudonyms(SelectList);
  GetCurrentToken();
  return condition;
}

void TQDBSQLSelect::ParseGroupBy() {
  if (!GetCurrentToken() || !IsReservedWord(Token, rwGROUP)) return;
  GetNextToken();
  if (!IsReservedWord(Token, rwBY)) RaiseExpected(30185, "BY");
  GetNextToken();
  ParseFieldList(GroupByFields);
}

void TQDBSQLSelect::ParseFieldList(TQDBFields& Fields) {
  for (;;) {
    // Copied because parsing the expression moves Token on; the message has to name the place
    // where the item began.
    const TToken start = Token;
    TQDBExpression expression;
    expression.ParseForValueExpression(&LQuery, &LLex);
    GetCurrentToken();
    if (expression.IsEmpty() || !expression.IsField())
      throw EQDBException(10409, "Field name expected, but expression '%s...' found at line %d, column %d",
                          {plat::WideToAnsi(start.Text), start.LineNum, start.ColumnNum});
    // Only the names are kept, and the expression dies with this round. A pseudonym is stored as
    // it is written, which is what BuildAOTree compares with the computed items to find a grouping
    // by one of them.
    TQDBSelectListItem item;
    expression.GetFieldInfo(item.TableName, item.FieldName);
    Fields.Append(item);
    if (!GetCurrentToken() || Token.TokenType != tktComma) return;
    GetNextToken();
    if (!TTokenTypes{tktString, tktQuotedString, tktBracketedString, tktReservedWord}.Contains(Token.TokenType))
      RaiseWithTokenText(10410, kUnexpectedToken);
  }
}

void TQDBSQLSelect::ParseHaving() {
  if (!GetCurrentToken() || !IsReservedWord(Token, rwHAVING)) return;
  GetNextToken();
  // Opened after the keyword test, so aggregates are allowed for this condition only and ORDER BY
  // is parsed without them again.
  TAggregateFactoryScope aggregates(true);
  HavingCondition = ParseCondition(false);
}

}  // namespace qdb
