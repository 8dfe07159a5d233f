/*
 * Reads the CREATE INDEX and DROP INDEX statements and carries them out on the table they name.
 * Parse moves through the tokens and leaves the index name, the table and, for a new index, its
 * columns in members; ExecSQL works from those members, so Parse has to come first. Both ExecSQL
 * methods go through OnOpenTable, which builds a table component, opens it, makes the one index
 * change and closes it.
 */
#include "engine/sql/statements/QDBDDLIndexStatements.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/statements/QDBSQLTableObjects.h"

namespace qdb {

namespace {

// The names of the columns that Chosen picks, separated by ";".
template <class Chosen>
std::string ColumnList(const std::vector<TQDBSQLIndexField>& Columns, Chosen Picks) {
  // For the columns a DESC, b NOCASE, c the three calls in ExecSQL give "a;b;c", "a" and "b"; when
  // no column is picked the result is an empty string.
  std::string list;
  for (const TQDBSQLIndexField& column : Columns)
    if (Picks(column)) list += (list.empty() ? "" : ";") + column.FieldName;
  return list;
}

// Opens the statement's table, runs Action on it and closes it.
template <class Action>
void OnOpenTable(TQDBDataSet& Query, const TQDBSQLTableName& Name, Action Run) {
  TQDBSQLTableObjects objects = CreateTableObjects(Query, Name.DatabaseName, Name.TableName, Name.Password,
                                                   Name.InMemory);
  objects.Table->Open();
  Run(*objects.Table);
  objects.Table->Close();
}

}  // namespace

// Unlike the DROP INDEX reader, this one starts on the token already current, UNIQUE or INDEX,
// instead of reading one first.
void TQDBDDLCreateIndex::Parse() {
  if (!GetCurrentToken()) throw EQDBException(30266, "Blank SQL command");
  if (IsReservedWord(Token, rwUNIQUE)) {
    FUnique = true;
    ExpectNextToken({tktReservedWord}, 30267, "'INDEX' keyword expected, but '%s' found at line %d, column %d");
  }
  if (!IsReservedWord(Token, rwINDEX))
    RaiseWithTokenText(30268, "'INDEX' keyword expected, but '%s' found at line %d, column %d");
  ExpectNextToken(kDefinitionNameTokens, 30269, "index name expected, but '%s' found at line %d, column %d");
  FIndexName = TokenText();
  ExpectNextToken({tktReservedWord}, 30270, "'ON' keyword expected, but '%s' found at line %d, column %d");
  if (!IsReservedWord(Token, rwON))
    RaiseWithTokenText(30271, "'ON' keyword expected, but '%s' found at line %d, column %d");
  GetNextToken();
  ParseTableName(FTable);
  IntoMemory = FTable.InMemory;
  if (!GetCurrentToken() || Token.TokenType != tktLeftParenthesis)
    RaiseWithTokenText(30273, "'(' symbol expected, but '%s' found at line %d, column %d");
  ParseColumns();
}

void TQDBDDLCreateIndex::ParseColumns() {
  // Each round starts on the "(" or on a comma and reads one item after it, so the test ends the
  // list when the previous item stopped at ")".
  while (Token.TokenType != tktRightParenthesis) {
    ExpectNextToken(kDefinitionNameTokens, 30274, "Field name expected, but '%s' found at line %d, column %d");
    // A PASSWORD item may stand among the columns. It gives the table's password and adds no index
    // column, and it must be followed by a comma or ")".
    if (IsReservedWord(Token, rwPASSWORD)) {
      ExpectNextToken({tktQuotedString, tktParameter}, 30275,
                      "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d");
      FTable.Password = NameText();
      ExpectNextToken({tktRightParenthesis, tktComma}, 30276,
                      "')' or ',' symbol expected, but '%s' found at line %d, column %d");
      continue;
    }
    TQDBSQLIndexField& column = FIndexFields.emplace_back();
    column.FieldName = TokenText();
    for (;;) {
      ExpectNextToken({}, 0, {});
      if (Token.TokenType == tktRightParenthesis || Token.TokenType == tktComma) break;
      if (IsReservedWord(Token, rwASC) || IsReservedWord(Token, rwDESC)) column.desc = IsReservedWord(Token, rwDESC);
      if (IsReservedWord(Token, rwCASE) || IsReservedWord(Token, rwNOCASE))
        column.nocase = IsReservedWord(Token, rwNOCASE);
    }
  }
}

void TQDBDDLCreateIndex::ExecSQL(TQDBDataSet& Query, bool, bool, bool&, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  const std::string fields = ColumnList(FIndexFields, [](const TQDBSQLIndexField&) { return true; });
  const std::string desc = ColumnList(FIndexFields, [](const TQDBSQLIndexField& c) { return c.desc; });
  const std::string caseIns = ColumnList(FIndexFields, [](const TQDBSQLIndexField& c) { return c.nocase; });
  OnOpenTable(Query, FTable, [&](TQDBTable& Table) {
    Table.AddIndex(FIndexName, fields, FUnique ? plat::ixUnique : 0, desc, caseIns);
  });
}

void TQDBDDLDropIndex::Parse() {
  if (!GetNextToken()) RaiseAtToken(30278, "Unexpected end of SQL command found at line %d, column %d");
  ParseTableName(FTable);
  IntoMemory = FTable.InMemory;
  // A dot still current means that ParseTableName read file.table and the index name is yet to
  // come. After DROP INDEX t.i no dot is left, so the names are moved: i becomes the index and t
  // the table, with no file.
  if (GetCurrentToken() && Token.TokenType == tktDot) {
    if (!GetNextToken()) RaiseAtToken(30281, "Unexpected end of SQL command found at line %d, column %d");
    FIndexName = TokenText();
    GetNextToken();
  } else {
    // Read as file.table: the table part names the index, the file part the table.
    FIndexName = FTable.TableName;
    FTable.TableName = FTable.DatabaseName;
    FTable.DatabaseName.clear();
  }
  // Reached by a name without a dot: DROP INDEX i puts i in the index name and leaves the table
  // name empty, so 30498 names i.
  if (FTable.TableName.empty())
    throw EQDBException(30498, "Table name expected, but '%s' found at line %d, column %d",
                        {FIndexName, Token.LineNum, Token.ColumnNum});
  if (GetCurrentToken() && IsReservedWord(Token, rwPASSWORD)) {
    ExpectNextToken({tktQuotedString, tktParameter}, 30282,
                    "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d");
    FTable.Password = NameText();
  }
}

void TQDBDDLDropIndex::ExecSQL(TQDBDataSet& Query, bool, bool, bool&, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  OnOpenTable(Query, FTable, [&](TQDBTable& Table) { Table.DeleteIndex(FIndexName); });
}

}  // namespace qdb
