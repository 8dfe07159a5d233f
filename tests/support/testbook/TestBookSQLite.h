#pragma once
// The SQLite twin of a generated book: the same rows and body bytes in a table of the
// same columns, with ID as its primary key, for the benchmarks' comparisons.

#include <string>

#include <QByteArray>

#include "tests/support/testbook/MakeTestBook.h"

struct sqlite3;
struct sqlite3_stmt;

namespace larderix::test {

class TTestBookSQLite {
public:
  // Makes FileName anew with the tables "Recipes" and "Settings" and starts one
  // transaction for all rows.
  explicit TTestBookSQLite(const std::string& FileName);
  ~TTestBookSQLite();
  TTestBookSQLite(const TTestBookSQLite&) = delete;
  TTestBookSQLite& operator=(const TTestBookSQLite&) = delete;

  void AddRow(const TTestBookItem& Item, const QByteArray (&Bodies)[4]);
  // Stores the sheet and commits.
  void Finish(const QByteArray& Styles);

private:
  void Execute(const char* Sql);

  sqlite3* FDatabase = nullptr;
  sqlite3_stmt* FInsert = nullptr;
};

}  // namespace larderix::test
