/*
 * Parses an INSERT statement and runs its VALUES form. Parse reads the target, then an optional
 * column list, and ends either in a nested select or in rows of parsed expressions. ExecSQL opens
 * the target table and hands it to InsertValues or InsertSelected; several VALUES rows go through
 * InsertAsOne, a single one straight through InsertRow. The parsing methods share the inherited
 * Token and leave it on the first token they did not use. When all values are literals or
 * parameters, the parsed rows can serve later runs too.
 */
#include "engine/sql/statements/QDBSQLInsert.h"

#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "engine/sql/statements/CopyVariantToField.h"
#include "engine/sql/statements/KeptStatementTable.h"
#include "engine/sql/statements/NodeFactoryScopes.h"
#include "engine/sql/statements/QDBSQLSelect.h"
#include "engine/sql/statements/QDBSQLTableObjects.h"
#include "engine/sql/statements/QDBStatementUndo.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

namespace {

constexpr std::string_view kUnexpectedEnd = "Unexpected end of SQL command found at line %d, column %d";

}  // namespace

TQDBSQLInsert::TQDBSQLInsert(TQDBLexer& Lexer, TQDBDataSet& Query) : TQDBSQLCommand(Lexer, Query) {}

// Defined here because the header only declares the types its unique_ptr members hold, and
// deleting them needs the full definitions.
TQDBSQLInsert::~TQDBSQLInsert() = default;

void TQDBSQLInsert::ParseSelect(bool Parenthesized) {
  FInternalSelecter = TQDBSQLCommand::Create<TQDBSQLSelect>(LLex, LQuery);
  if (Parenthesized) {
    if (!GetCurrentToken() || Token.TokenType != tktRightParenthesis)
      RaiseAtToken(20256, "Missing symbol ')' at line %d, column %d");
    GetNextToken();
  }
  if (GetCurrentToken()) RaiseWithTokenText(20260, "End of SQL command expected, but '%s' found at line %d, column %d");
}

void TQDBSQLInsert::Parse() {
  if (!GetCurrentToken()) throw EQDBException(30204, "Blank SQL command");
  if (!GetNextToken()) RaiseAtToken(30205, kUnexpectedEnd);
  if (!IsReservedWord(Token, rwINTO)) RaiseExpected(30206, "INTO");
  ParseTarget();
  // A '(' opens either a column list or a SELECT. The token behind it is only looked at, so for
  // '(a, b) VALUES' the lexer still stands on the '(' that ParseColumnList starts from.
  if (Token.TokenType == tktLeftParenthesis) {
    TToken next;
    LLex.LookNextToken(next);
    if (IsReservedWord(next, rwSELECT)) {
      GetNextToken();
      ParseSelect(true);
      return;
    }
    ParseColumnList();
  }
  if (IsReservedWord(Token, rwVALUES)) {
    ExpectNextToken({tktLeftParenthesis}, 30214, "'(' symbol expected, but '%s' found at line %d, column %d");
    ParseInsertValues();
    // Tokens after the last row would otherwise be dropped unread.
    if (GetCurrentToken()) RaiseWithTokenText(20260, "End of SQL command expected, but '%s' found at line %d, column %d");
    // The table is not open yet, so its field count is unknown and -1 is passed: rows are checked
    // now only against a column list. InsertValues checks again with the real count.
    CheckRowLengths(-1);
    FindParameterValues();
    return;
  }
  if (IsReservedWord(Token, rwSELECT)) return ParseSelect(false);
  if (Token.TokenType == tktLeftParenthesis) {
    GetNextToken();
    if (IsReservedWord(Token, rwSELECT)) return ParseSelect(true);
  }
  RaiseAtToken(30213, kUnexpectedEnd);
}

void TQDBSQLInsert::ParseTarget() {
  ExpectNextToken(kTableNameTokens, 30207, kTableNameExpected);
  if (IsReservedWord(Token, rwMEMORY)) {
    IntoMemory = true;
    ExpectNextToken(kTableNameTokens, 30208, kTableNameExpected);
  }
  FTableName = NameText();
  if (!GetNextToken()) RaiseAtToken(30209, kUnexpectedEnd);
  // Only the dot shows that the name just read was the database, so it is moved over and the table
  // name is read again.
  if (Token.TokenType == tktDot) {
    FDatabaseFileName = FTableName;
    ExpectNextToken({tktString, tktQuotedString, tktBracketedString, tktParameter}, 30493, kTableNameExpected);
    FTableName = NameText();
    GetNextToken();
  }
  if (IsReservedWord(Token, rwPASSWORD)) {
    ExpectNextToken({tktQuotedString, tktParameter}, 30210,
                    "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d");
    FPassword = NameText();
    if (!GetNextToken()) RaiseAtToken(30211, kUnexpectedEnd);
  }
}

// Starts on the '(' and takes a name and its separator in each pass: '(a, b)' gives a and ',' then
// b and ')'. Reserved words are accepted, so a column may bear the name of one. Ends on the token
// behind the ')', which must exist.
void TQDBSQLInsert::ParseColumnList() {
  do {
    ExpectNextToken({tktString, tktQuotedString, tktBracketedString, tktReservedWord}, 2156,
                    "Field name expected, but '%s' found at line %d, column %d");
    FFieldNames.push_back(TokenText());
    ExpectNextToken({tktRightParenthesis, tktComma}, 30212,
                    "')' or ',' symbol expected, but '%s' found at line %d, column %d");
  } while (Token.TokenType != tktRightParenthesis);
  if (!GetNextToken()) RaiseAtToken(30213, kUnexpectedEnd);
}

void TQDBSQLInsert::ParseInsertValues() {
  // A value may be a subquery of one row and one column. Each row keeps its own
  // subquery nodes, so a row's subqueries run when that row is inserted and see the
  // rows inserted before it.
  TSubqueryFactoryScope subqueries(LQuery);
  while (Token.TokenType == tktLeftParenthesis) {
    TValuesRow& row = FFieldValues.emplace_back();
    row.LineNum = Token.LineNum;
    row.ColumnNum = Token.ColumnNum;
    do {
      if (!GetNextToken()) RaiseAtToken(30203, kUnexpectedEnd);
      auto expression = std::make_unique<TQDBExpression>();
      expression->ParseForValueExpression(&LQuery, &LLex);
      // The expression parser moved the lexer, so Token is refreshed; the loop test below needs it
      // to see whether ')' ended the row.
      GetCurrentToken();
      if (expression->IsEmpty()) RaiseWithTokenText(30357, "Error parsing parameter '%s' at line %d, column %d");
      row.Values.push_back(std::move(expression));
    } while (Token.TokenType != tktRightParenthesis);
    if (GetNextToken() && Token.TokenType == tktComma) GetNextToken();
  }
}

// A negative expected count means there is nothing to compare with yet. With three column names a
// row of two values fails as '3 <> 2'; without names, on a table of five fields, three values pass
// and six fail.
void TQDBSQLInsert::CheckRowLengths(int FieldCount) const {
  const int expected = FFieldNames.empty() ? FieldCount : static_cast<int>(FFieldNames.size());
  if (expected < 0) return;
  for (const TValuesRow& row : FFieldValues) {
    const int given = static_cast<int>(row.Values.size());
    // Without a column list a shorter row fills the first fields and leaves the rest.
    if (given == expected || (FFieldNames.empty() && given < expected)) continue;
    throw EQDBException(20259,
                        "Number of field names does not equal the number of field values: %d <> %d. Found at line "
                        "%d, column %d",
                        {expected, given, row.LineNum, row.ColumnNum});
  }
}

void TQDBSQLInsert::FindParameterValues() {
  // Only literals and parameters: any other value (a subquery keeps its result, a
  // function may keep state) is parsed anew for each run.
  for (const TValuesRow& row : FFieldValues) {
    for (const auto& value : row.Values) {
      if (dynamic_cast<TQDBExprNodeConst*>(value->Root()) == nullptr) return;
      FParameterValues.Collect(value->Root());
    }
  }
  // A parameter can also stand for a table name or password, where it is no value of a row. In 't
  // PASSWORD :p VALUES (:a)' only one of the two parameters is collected, so the statement is not
  // kept.
  FRunsAgain = FParameterValues.CoversAll(CountParameterTokens());
}

void TQDBSQLInsert::RebindParameters() { FParameterValues.Rebind(); }

void TQDBSQLInsert::ExecSQL(TQDBDataSet& Query, bool IsRoot, bool, bool& ReadOnly, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  const auto makeObjects = [&] {
    return CreateTableObjects(Query, FDatabaseFileName, FTableName, FPassword, IntoMemory);
  };
  if (FRunsAgain && FDatabaseFileName.empty()) {
    if (!FKeptTable) FKeptTable = std::make_unique<TKeptStatementTable>();
    TQDBTable& table = FKeptTable->Open(makeObjects);
    // Released on every way out, also when a row throws, so the kept table is not held between
    // runs.
    const plat::TScopeExit release([this] { FKeptTable->Release(); });
    InsertValues(table, FKeptTable->Making());
    return;
  }
  TQDBSQLTableObjects objects = makeObjects();
  TQDBTable& table = *objects.Table;
  table.Open();
  if (FInternalSelecter)
    InsertSelected(Query, IsRoot, ReadOnly, table);
  else
    InsertValues(table, 0);
  table.Close();
}

void TQDBSQLInsert::InsertValues(TQDBTable& Table, std::uint64_t TableMaking) {
  CheckRowLengths(Table.Fields().Count());
  // Targets point at fields of one table component and must not be used with another. Making 0
  // marks a component made for this run, so its fields are looked up anew; a kept component with
  // the same number reuses them.
  if (TableMaking == 0 || TableMaking != FTargetsMaking) {
    for (TValuesRow& row : FFieldValues) row.Targets.assign(row.Values.size(), nullptr);
    FTargetsMaking = TableMaking;
  }
  if (FFieldValues.size() == 1) {
    // One row is all or nothing by itself.
    InsertRow(Table, FFieldValues.front());
    RowsAffected = 1;
  } else {
    InsertAsOne(Table, [&](TQDBStatementUndo& Undo) {
      for (TValuesRow& row : FFieldValues) {
        InsertRow(Table, row);
        // Noted only after the row was posted: a row that fails has been cancelled already and
        // must not be undone.
        Undo.Inserted();
        ++RowsAffected;
      }
    });
  }
}

// The size test also guards the index: with an empty column list the sizes differ for any row with
// values, and FFieldNames[ValueNo] is not reached.
bool TQDBSQLInsert::IsNamedTarget(const TValuesRow& Row, std::size_t ValueNo) const {
  return FFieldNames.size() == Row.Values.size() && !FFieldNames[ValueNo].empty();
}

plat::TField& TQDBSQLInsert::TargetField(TQDBTable& Table, TValuesRow& Row, std::size_t ValueNo) const {
  plat::TField*& target = Row.Targets[ValueNo];
  if (target == nullptr)
    target = IsNamedTarget(Row, ValueNo) ? Table.FieldByName(FFieldNames[ValueNo])
                                         : Table.Fields()[static_cast<int>(ValueNo)];
  return *target;
}

// Between Insert and Post the table holds a half-filled row, so an error cancels it before going
// on to the caller. For several rows InsertAsOne then takes back those posted earlier.
void TQDBSQLInsert::InsertRow(TQDBTable& Table, TValuesRow& Row) {
  Table.Insert();
  try {
    for (std::size_t j = 0; j < Row.Values.size(); ++j) {
      plat::TField& field = TargetField(Table, Row, j);
      const TQDBVariant* value = Row.Values[j]->GetValue(true);
      if (value == nullptr) {
        const std::string name = IsNamedTarget(Row, j) ? FFieldNames[j] : field.FieldName();
        throw EQDBException(
            30356, "Parameter Value undefined (FieldName='%s', Type='%s')",
            {name, std::string(GetAdvancedFieldTypeName(FieldTypeToAdvancedFieldType(field.DataType())))});
      }
      CopyVariantToField(value, field);
    }
    Table.Post();
  } catch (...) {
    Table.Cancel();
    throw;
  }
}

}  // namespace qdb
