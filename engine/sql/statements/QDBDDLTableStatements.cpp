/*
 * Reads and runs CREATE TABLE, DROP TABLE and TRUNCATE. Each Parse handles the words particular to
 * its statement and leaves the table name, the columns and the closing check to the base class;
 * ExecSQL then builds a table component from what was parsed and does the work through it.
 * Failures in that work pass through Wrapped, which gives each statement its own error code but
 * lets "already exists" keep its own.
 */
#include "engine/sql/statements/QDBDDLTableStatements.h"

#include <functional>

#include "engine/foundation/memory/QDBException.h"
#include "platform/rtl/Exception.h"

namespace qdb {

namespace {

constexpr std::int32_t kTableExists = 30247;

// Runs Action; any error but "already exists" becomes Template's message (code Code)
// around its own.
void Wrapped(std::int32_t Code, std::string_view Template, const std::function<void()>& Action) {
  try {
    Action();
  } catch (const EQDBException& e) {
    if (e.NativeError == kTableExists) throw;
    throw EQDBException(Code, Template, {e.Message()});
  } catch (const plat::Exception& e) {
    throw EQDBException(Code, Template, {e.Message()});
  }
}

}  // namespace

void TQDBDDLCreateTable::Parse() {
  if (!GetNextToken()) throw EQDBException(30249, "Blank SQL command");
  if (IsReservedWord(Token, rwIF)) {
    ExpectNextToken({}, 0, {});
    if (!IsReservedWord(Token, rwNOT)) RaiseExpected(30486, "NOT");
    ExpectNextToken({}, 0, {});
    if (!IsReservedWord(Token, rwEXISTS)) RaiseExpected(30487, "EXISTS");
    GetNextToken();
    FCreateIfNotExists = true;
  }
  ParseTableReference();
  ParseColumnDefinitions();
  // The ")" is still current, so the check covers the token right after it.
  TQDBDDLTableManipulation::Parse();
}

void TQDBDDLCreateTable::ExecSQL(TQDBDataSet&, bool, bool, bool&, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  TQDBSQLTableObjects objects = CreateTableComponent(true);
  try {
    if (objects.Table->Exists())
      throw EQDBException(kTableExists, "Cannot create table. Table '%s' already exists", {FTable.TableName});
    // A table another connection makes meanwhile is not replaced: it is reported the same.
    Wrapped(30248, "Error creating table: '%s'", [&] {
      ApplyIndexClauses(*objects.Table);
      objects.Table->CreateTableUnlessExists();
    });
  } catch (const EQDBException& e) {
    // Only 30247 together with IF NOT EXISTS ends quietly; without the clause it goes out
    // unchanged, and other failures inside Wrapped arrive here as 30248.
    if (e.NativeError != kTableExists || !FCreateIfNotExists) throw;
  }
}

void TQDBDDLDropTable::Parse() {
  if (!GetNextToken()) throw EQDBException(30251, "Blank SQL command");
  // The clause is checked but not remembered, since ExecSQL accepts a missing table with or
  // without it.
  if (IsReservedWord(Token, rwIF)) {
    ExpectNextToken({}, 0, {});
    if (!IsReservedWord(Token, rwEXISTS)) RaiseExpected(30485, "EXISTS");
    GetNextToken();
  }
  ParseTableReference();
  TQDBDDLTableManipulation::Parse();
}

void TQDBDDLDropTable::ExecSQL(TQDBDataSet&, bool, bool, bool&, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  Wrapped(30250, "Error dropping table: '%s'", [&] {
    TQDBSQLTableObjects objects = CreateTableComponent(false);
    if (objects.Table->Exists()) objects.Table->DeleteTable();
  });
}

void TQDBDDLTruncateTable::Parse() {
  if (!GetNextToken()) throw EQDBException(30490, "Blank SQL command");
  if (IsReservedWord(Token, rwTABLE)) GetNextToken();
  ParseTableReference();
  TQDBDDLTableManipulation::Parse();
}

void TQDBDDLTruncateTable::ExecSQL(TQDBDataSet&, bool, bool, bool&, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  // No test for existence comes first, unlike in DROP TABLE. The component is a temporary that
  // lives until EmptyTable has returned.
  Wrapped(30491, "Error truncating table: '%s'", [&] { CreateTableComponent(false).Table->EmptyTable(); });
}

}  // namespace qdb
