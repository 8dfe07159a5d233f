#pragma once
// Tables of the component tests, on MEMORY, TEMP or a database file reached through a
// database component of the alias "Book".

#include <memory>
#include <string>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBTable.h"
#include "tests/engine/components/DatabaseFileFixture.h"

namespace qdb::test {

class TableTest : public DatabaseFileTest {
protected:
  // Opens a database component on a new file when Alias is "Book", shared with other
  // processes when MultiUser.
  void UseAlias(const std::string& Alias, bool MultiUser = false) {
    FAlias = Alias;
    if (Alias != "Book") return;
    CreateFile(Path);
    FDatabase = std::make_unique<TQDBDatabase>();
    FDatabase->SetDatabaseName("Book");
    FDatabase->SetDatabaseFileName(Path);
    FDatabase->MultiUser = MultiUser;
    FDatabase->Open();
  }
  void TearDown() override {
    FDatabase.reset();
    DatabaseFileTest::TearDown();
  }

  // A closed table component named T1 on the alias.
  std::unique_ptr<TQDBTable> NewTable(const std::string& TableName) {
    auto table = std::make_unique<TQDBTable>();
    table->SetName("T1");
    table->SetDatabaseName(FAlias);
    table->SetTableName(TableName);
    return table;
  }

  // Whether the file at Path asks for repair when it is opened.
  bool FileAsksForRepair() const {
    TQDBLocalSession session;
    session.DatabaseName = "Check";
    session.DatabaseFileName = Path;
    session.SetConnected(true);
    return session.RepairNeeded;
  }

  std::string FAlias = "MEMORY";
  std::unique_ptr<TQDBDatabase> FDatabase;
};

// The three places a table may live.
class TableOnEveryDatabase : public TableTest, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    TableTest::SetUp();
    UseAlias(GetParam());
  }
};

}  // namespace qdb::test
