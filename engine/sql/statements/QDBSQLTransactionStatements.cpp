/*
 * Checks the keywords of the three transaction statements and turns each into one call on the
 * query's database component. Parse only reads tokens and keeps what Run will need, which is the
 * flush choice of COMMIT; the transaction itself is touched when ExecSQL calls Run.
 */
#include "engine/sql/statements/QDBSQLTransactionStatements.h"

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"

namespace qdb {

void TQDBSQLTransactionStatement::ExecSQL(TQDBDataSet& Query, bool, bool, bool&, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  // Tested here because Run takes a reference, which cannot stand for a missing database.
  if (Query.Database() == nullptr) throw EQDBException(OwnErrorCode::TransactionWithoutDatabase, "Nil pointer occured");
  Run(*Query.Database());
}

void TQDBSQLStartTransaction::Parse() {
  if (!GetCurrentToken()) throw EQDBException(30457, "Blank SQL command");
  if (!IsReservedWord(Token, rwSTART)) RaiseExpected(30458, "START");
  if (!GetNextToken()) RaiseAtToken(30459, "Unexpected end of SQL command found at line %d, column %d");
  if (!IsReservedWord(Token, rwTRANSACTION)) RaiseExpected(30460, "TRANSACTION");
}

void TQDBSQLStartTransaction::Run(TQDBDatabase& Database) { Database.StartTransaction(); }

void TQDBSQLCommit::Parse() {
  if (!GetCurrentToken()) throw EQDBException(30461, "Blank SQL command");
  if (!IsReservedWord(Token, rwCOMMIT)) RaiseExpected(30462, "COMMIT");
  // Other tokens are passed over: COMMIT WORK FLUSH sets the flag, COMMIT WORK leaves it false.
  while (GetNextToken())
    if (IsReservedWord(Token, rwFLUSH)) FFlush = true;
}

void TQDBSQLCommit::Run(TQDBDatabase& Database) { Database.Commit(FFlush); }

void TQDBSQLRollback::Parse() {
  if (!GetCurrentToken()) throw EQDBException(30463, "Blank SQL command");
  if (!IsReservedWord(Token, rwROLLBACK)) RaiseExpected(30464, "ROLLBACK");
}

void TQDBSQLRollback::Run(TQDBDatabase& Database) { Database.Rollback(); }

}  // namespace qdb
