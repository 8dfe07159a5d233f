#pragma once
// What the book file tests share: the engine started for each test, and a book file
// opened the way a book window opens it (a database component and the two tables).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "tests/support/TempDir.h"

namespace larderix::test {

class BookFileTest : public ::testing::Test {
protected:
  void SetUp() override { qdb::InitializeEngine(); }
  void TearDown() override { qdb::FinalizeEngine(); }

  qdb::test::TempDir Dir;
  std::string Path = Dir.File("Книга.lrx");
};

// The tables are freed before the database component.
struct TOpenBook {
  explicit TOpenBook(const std::string& Path, const std::string& Alias = "Book") {
    Database.SetDatabaseName(Alias);
    Database.SetDatabaseFileName(Path);
    Recipes.SetTableName("Recipes");
    Recipes.SetDatabaseName(Alias);
    Settings.SetTableName("Settings");
    Settings.SetDatabaseName(Alias);
  }
  void Open() {
    Recipes.Open();
    Settings.Open();
  }

  qdb::TQDBDatabase Database;
  qdb::TQDBTable Recipes;
  qdb::TQDBTable Settings;
};

}  // namespace larderix::test
