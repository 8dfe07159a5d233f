/*
 * Parses the table-altering commands and carries them out. Parsing only records the action in
 * FAlterType and its names or column definitions in members; nothing touches the table until
 * ExecSQL reads them. Renames go straight to the table component, while adding, modifying and
 * dropping columns edit its restructure definitions and then apply them in one call.
 */
#include "engine/sql/statements/QDBDDLAlterTable.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/components/definitions/QDBAdvFieldDefs.h"
#include "platform/rtl/Exception.h"

namespace qdb {

// Relies on each action parser having moved past its own last token, so that a token still current
// here is surplus text.
void TQDBDDLAlterTable::CheckNothingLeft() {
  if (GetCurrentToken()) RaiseWithTokenText(30246, kUnexpectedToken);
}

void TQDBDDLAlterTable::Parse() {
  if (!GetNextToken()) throw EQDBException(30261, "Blank SQL command");
  ParseTableReference();
  ParseAlterAction();
  CheckNothingLeft();
}

void TQDBDDLAlterTable::ParseAlterAction() {
  GetCurrentToken();
  if (Token.TokenType != tktReservedWord)
    RaiseWithTokenText(30253, "ADD, DROP or MODIFY keyword expected, but '%s' found at line %d, column %d");
  if (IsReservedWord(Token, rwADD) || IsReservedWord(Token, rwMODIFY)) {
    FAlterType = IsReservedWord(Token, rwADD) ? atAdd : atModify;
    GetNextToken();
    ParseColumnDefinitions();
    GetNextToken();
  } else if (IsReservedWord(Token, rwDROP)) {
    FAlterType = atDrop;
    ParseDropColumns();
  } else if (IsReservedWord(Token, rwRENAME)) {
    ParseRename();
  } else {
    RaiseWithTokenText(30252, "ADD, DROP or MODIFY keyword expected, but '%s' found at line %d, column %d");
  }
}

// Takes three forms: DROP COLUMN a, b and DROP a, b and DROP (a, b). Only the last has to find a
// closing parenthesis, which the name list leaves as the current token.
void TQDBDDLAlterTable::ParseDropColumns() {
  ExpectNextToken({}, 0, {});
  if (IsReservedWord(Token, rwCOLUMN)) {
    ExpectNextToken({}, 0, {});
    ParseColumnNameList(FDropColumnNames);
    return;
  }
  if (Token.TokenType != tktLeftParenthesis) {
    ParseColumnNameList(FDropColumnNames);
    return;
  }
  ExpectNextToken({}, 0, {});
  ParseColumnNameList(FDropColumnNames);
  if (!GetCurrentToken()) RaiseAtToken(30161, "Unexpected end of SQL command found at line %d, column %d");
  if (Token.TokenType != tktRightParenthesis) RaiseWithTokenText(30246, kUnexpectedToken);
  GetNextToken();
}

void TQDBDDLAlterTable::ParseRename() {
  ExpectNextToken({}, 0, {});
  // TO directly after RENAME means the table itself: RENAME TO t2 sets the new table name, whereas
  // RENAME a TO b or RENAME COLUMN a TO b stores the pair (a, b).
  if (IsReservedWord(Token, rwTO)) {
    FAlterType = atRenameTable;
    ExpectNextToken({}, 0, {});
    FNewTableName = TokenText();
    GetNextToken();
    return;
  }
  FAlterType = atRenameColumn;
  if (IsReservedWord(Token, rwCOLUMN)) ExpectNextToken({}, 0, {});
  std::string oldName = TokenText();
  ExpectNextToken({}, 0, {});
  if (!IsReservedWord(Token, rwTO)) RaiseExpected(30352, "TO");
  ExpectNextToken({}, 0, {});
  FRenamedColumns.emplace_back(std::move(oldName), TokenText());
  GetNextToken();
}

// A plat::Exception from any step, creating the component included, leaves as error 30265 with the
// first message inside it.
void TQDBDDLAlterTable::ExecSQL(TQDBDataSet&, bool, bool, bool&, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  try {
    TQDBSQLTableObjects objects = CreateTableComponent(false);
    TQDBTable& table = *objects.Table;
    switch (FAlterType) {
      case atRenameTable:
        table.RenameTable(FNewTableName);
        return;
      case atRenameColumn:
        for (const auto& [oldName, newName] : FRenamedColumns) table.RenameField(oldName, newName);
        return;
      default:
        Restructure(table);
    }
  } catch (const plat::Exception& e) {
    throw EQDBException(30265, "Error altering table: '%s'", {e.Message()});
  }
}

// The loops change definitions only, so a missing or duplicate field raises before
// RestructureTable is reached.
void TQDBDDLAlterTable::Restructure(TQDBTable& Table) {
  // Opening reads the table's current columns and indexes into the restructure lists.
  Table.Open();
  Table.Close();
  TQDBAdvFieldDefs& fields = Table.RestructureFieldDefs();
  if (FAlterType == atDrop) {
    for (const std::string& name : FDropColumnNames) fields.DeleteFieldDef(name);
  } else {
    for (const TSQLFieldDef& field : FSQLFieldDefs) {
      TQDBAdvFieldDef* existing = fields.Find(field.FieldName);
      if (FAlterType == atModify) {
        if (existing == nullptr) throw EQDBException(30259, "Field '%s' not found", {field.FieldName});
        CopySQLFieldDef(field, *existing);
      } else if (existing != nullptr) {
        // With CreateIfNotExists an existing column is passed over and keeps its definition; the
        // remaining columns are still added.
        if (!field.CreateIfNotExists)
          throw EQDBException(30351, "Field by name '%s' already exists", {field.FieldName});
      } else {
        CopySQLFieldDef(field, fields.AddFieldDef());
      }
    }
    ApplyIndexClauses(Table);
  }
  std::string log;
  // Failure comes back as false with the reason in log, so the result has to be turned into an
  // exception here.
  if (!Table.RestructureTable(log)) throw EQDBException(30347, "Restructure table error: '%s'", {log});
}

// Starts from the token already current instead of fetching the next, and fills the same members
// as ALTER TABLE with RENAME TO.
void TQDBDDLRenameTable::Parse() {
  if (!GetCurrentToken()) throw EQDBException(30354, "Blank SQL command");
  FAlterType = atRenameTable;
  ParseTableReference();
  if (!GetCurrentToken() || !IsReservedWord(Token, rwTO)) RaiseExpected(30355, "TO");
  ExpectNextToken({}, 0, {});
  FNewTableName = TokenText();
  GetNextToken();
  CheckNothingLeft();
}

}  // namespace qdb
