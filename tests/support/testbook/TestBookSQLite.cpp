/*
 * Writes the rows of a generated book into a new SQLite file through one prepared INSERT inside
 * one transaction. The constructor makes the tables and opens the transaction, AddRow runs once
 * per item, and Finish adds the style sheet and commits. If Finish isn't reached, closing the
 * connection drops the rows.
 */
#include "tests/support/testbook/TestBookSQLite.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

#include "app/bookstore/BookFormat.h"

namespace larderix::test {

TTestBookSQLite::TTestBookSQLite(const std::string& FileName) {
  // An old file would make CREATE TABLE fail on the existing tables.
  std::remove(FileName.c_str());
  if (sqlite3_open(FileName.c_str(), &FDatabase) != SQLITE_OK)
    throw std::runtime_error("SQLite cannot open " + FileName);
  // SQLite's own defaults, said outright: every commit synced, a rollback journal.
  Execute("PRAGMA synchronous = FULL");
  // SQLite can't change the journal mode inside a transaction, so this comes before BEGIN.
  Execute("PRAGMA journal_mode = DELETE");
  Execute(
      "CREATE TABLE Recipes (ID INTEGER PRIMARY KEY, ParentID INTEGER, ItemType INTEGER, Mark INTEGER, Name TEXT, "
      "Descr BLOB, Struct BLOB, Cook BLOB, Comment BLOB, Level INTEGER, SortCode INTEGER)");
  Execute("CREATE TABLE Settings (Version INTEGER, Styles BLOB)");
  Execute("BEGIN");
  if (sqlite3_prepare_v2(FDatabase,
                         "INSERT INTO Recipes (ID, ParentID, ItemType, Mark, Name, Descr, Struct, Cook, Comment, "
                         "Level, SortCode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         -1, &FInsert, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(FDatabase));
}

TTestBookSQLite::~TTestBookSQLite() {
  // The statement goes first: sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(FInsert);
  sqlite3_close(FDatabase);
}

void TTestBookSQLite::Execute(const char* Sql) {
  char* error = nullptr;
  if (sqlite3_exec(FDatabase, Sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // Copied because SQLite owns the message, which is freed before the throw.
    const std::string message = error ? error : "SQLite error";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

void TTestBookSQLite::AddRow(const TTestBookItem& Item, const QByteArray (&Bodies)[4]) {
  // A statement that has been stepped must be reset before new values are bound.
  sqlite3_reset(FInsert);
  sqlite3_bind_int(FInsert, 1, Item.ID);
  sqlite3_bind_int(FInsert, 2, Item.ParentID);
  sqlite3_bind_int(FInsert, 3, Item.ItemType);
  sqlite3_bind_int(FInsert, 4, Item.Mark);
  const QByteArray name = Item.Name.toUtf8();
  sqlite3_bind_text(FInsert, 5, name.constData(), int(name.size()), SQLITE_TRANSIENT);
  // Bodies take parameters 6 to 9. Bindings survive a reset, so an empty body is bound to null
  // outright; otherwise the previous row's body would be stored again.
  for (int body = 0; body < 4; ++body) {
    if (Bodies[body].isEmpty())
      sqlite3_bind_null(FInsert, 6 + body);
    else
      sqlite3_bind_blob(FInsert, 6 + body, Bodies[body].constData(), int(Bodies[body].size()), SQLITE_TRANSIENT);
  }
  sqlite3_bind_int(FInsert, 10, Item.Level);
  sqlite3_bind_int(FInsert, 11, Item.SortCode);
  if (sqlite3_step(FInsert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(FDatabase));
}

void TTestBookSQLite::Finish(const QByteArray& Styles) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(FDatabase, "INSERT INTO Settings (Version, Styles) VALUES (?, ?)", -1, &insert, nullptr);
  sqlite3_bind_int(insert, 1, BookFormatVersion);
  sqlite3_bind_blob(insert, 2, Styles.constData(), int(Styles.size()), SQLITE_TRANSIENT);
  const int stepped = sqlite3_step(insert);
  // Finalized before the check so that a throw doesn't leak it. If the prepare failed, insert is
  // null and the step reports misuse, so the one check covers that too.
  sqlite3_finalize(insert);
  if (stepped != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(FDatabase));
  Execute("COMMIT");
}

}  // namespace larderix::test
