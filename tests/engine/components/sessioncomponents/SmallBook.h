#pragma once
// The small database file of the whole-database tests: 512-byte pages, three tables
// with autoincrement keys, indexes and BLOB values spanning pages, optionally
// encrypted; and its content as text, to compare a file before and after.

#include <memory>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "platform/rtl/StringList.h"

namespace qdb::test {

struct BookSettings {
  std::string Password;
  std::int32_t PageSize = 512;
};

inline const std::vector<std::string>& BookTables() {
  static const std::vector<std::string> names = {"Recipes", "Notes", "Pictures"};
  return names;
}

// A component of the alias on Path, closed, silent.
inline std::unique_ptr<TQDBDatabase> BookComponent(const std::string& Path, const std::string& Password = "",
                                                   const std::string& Alias = "Book") {
  auto database = std::make_unique<TQDBDatabase>();
  database->SetDatabaseName(Alias);
  database->SetDatabaseFileName(Path);
  database->Password = Password;
  database->SilentMode = true;
  return database;
}

inline std::unique_ptr<TQDBTable> BookTable(const std::string& Name, const std::string& Alias = "Book") {
  auto table = std::make_unique<TQDBTable>();
  table->SetDatabaseName(Alias);
  table->SetTableName(Name);
  return table;
}

// Rows Name 1 .. Rows of each table, a BLOB of a few pages in each; the last row of
// each table deleted, so that the counters stand above the highest key.
inline void BuildBook(const std::string& Path, const BookSettings& Settings = {}, int Rows = 6) {
  auto database = BookComponent(Path, Settings.Password, "Builder");
  database->PageSize = Settings.PageSize;
  database->CreateDatabase();
  database->Open();
  int salt = 0;
  for (const std::string& name : BookTables()) {
    auto table = BookTable(name, "Builder");
    table->AdvFieldDefs().Add("ID", aftAutoInc, 0, false);
    table->AdvFieldDefs().Add("Name", aftString, 40, false);
    table->AdvFieldDefs().Add("Body", aftBlob, 0, false);
    table->AdvIndexDefs().Add("idxID", "ID", plat::ixPrimary);
    table->AdvIndexDefs().Add("idxName", "Name", 0);
    table->CreateTable();
    table->Open();
    for (int row = 1; row <= Rows; ++row) {
      table->Insert();
      table->FieldByName("Name")->SetAsString(name + " " + std::to_string(row));
      table->FieldByName("Body")->SetAsString(std::string(std::size_t(200 * row + salt), char('a' + row)));
      table->Post();
    }
    table->Last();
    table->Delete();
    table->Close();
    ++salt;
  }
}

// Every table's rows in key order, one line per row, and each table's next key
// (read without taking it: the file is left as it was). Raises when a table cannot be read.
inline std::string BookContent(TQDBDatabase& Database) {
  std::string content;
  plat::TStringList names;
  Database.GetTablesList(names);
  for (int i = 0; i < names.Count(); ++i) {
    auto table = BookTable(names[i], Database.DatabaseName());
    table->SetIndexName("idxID");
    table->Open();
    content += names[i] + " counter " + std::to_string(table->LastAutoincValue("ID")) + "\n";
    for (table->First(); !table->Eof(); table->Next())
      content += table->FieldByName("ID")->AsString() + "|" + table->FieldByName("Name")->AsString() + "|" +
                 std::to_string(table->FieldByName("Body")->AsString().size()) + "\n";
    table->Close();
  }
  return content;
}

inline std::string BookContent(const std::string& Path, const std::string& Password = "") {
  auto database = BookComponent(Path, Password, "Reader");
  database->Open();
  return BookContent(*database);
}

}  // namespace qdb::test
