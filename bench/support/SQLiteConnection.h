#pragma once
// One SQLite connection of a benchmark's peer side: opened with the given flags and
// closed with the object; a statement that SQLite refuses throws its message.

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace qdb::bench {

class TSQLiteConnection {
public:
  explicit TSQLiteConnection(const std::string& Path, int Flags = SQLITE_OPEN_READWRITE) {
    if (sqlite3_open_v2(Path.c_str(), &Database, Flags, nullptr) != SQLITE_OK) {
      sqlite3_close(Database);
      throw std::runtime_error("SQLite cannot open " + Path);
    }
  }
  ~TSQLiteConnection() { sqlite3_close(Database); }
  TSQLiteConnection(const TSQLiteConnection&) = delete;
  TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

  // The caller finalizes the statement.
  sqlite3_stmt* Prepare(const char* Sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Database, Sql, -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(Database));
    return statement;
  }
  void Execute(const char* Sql) {
    if (sqlite3_exec(Database, Sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(Database));
  }

  sqlite3* Database = nullptr;
};

}  // namespace qdb::bench
