// A rollback whose first table fails: the tables after it still run their part, so
// the BLOB values the taken-back edits released stay the rows' through the session's
// next commit, and the first table's error is the one raised.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// A disk table whose rollback fails before any of its work.
class RollbackRefusingTable : public TQDBDiskTableData {
public:
  using TQDBDiskTableData::TQDBDiskTableData;
  void Rollback(std::int32_t) override { throw EQDBException(99101, "Rollback refused"); }
};

// Makes the table "Refusing" a RollbackRefusingTable.
class DatabaseWithRefusingTable : public TQDBDiskDatabaseData {
protected:
  TQDBTableData* CreateTableData(const TQDBCursor& Cursor) override {
    if (Cursor.FTableName != "Refusing") return TQDBDiskDatabaseData::CreateTableData(Cursor);
    return AddTableData(std::make_unique<RollbackRefusingTable>(*this, Cursor.FTableName));
  }
};

class RollbackFailure : public ::testing::Test, public DiskFixture {
protected:
  RollbackFailure() {
    auto database = std::make_unique<DatabaseWithRefusingTable>();
    database->SetDatabaseName(Path);
    database->SetPassword(Password);
    database->SetPageSize(PageSize);
    database->SetMaxSessionCount(MaxSessionCount);
    Database = std::move(database);
    Connect(Session);
  }
};

TEST_F(RollbackFailure, TheOtherTablesStillForgetTheValuesTheirEditsReleased) {
  const std::vector<std::string> tables = {"Refusing", "Dishes", "Menus"};
  // Small values share pages, a large one has pages of its own.
  const std::vector<std::size_t> sizes = {17, 100, 3000, 30000};
  std::vector<std::vector<Dish>> expected(tables.size());
  std::vector<TestCursor*> cursors;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    CreateDishes(Session, tables[t]);
    cursors.push_back(&Open(Session, tables[t]));
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      const Dish dish{tables[t] + std::to_string(s), std::string(sizes[s], char('a' + 4 * t + s))};
      ASSERT_TRUE(AddDish(*cursors[t], dish.Title, dish.Photo));
      expected[t].push_back(dish);
    }
  }

  Session.StartTransaction();
  for (std::size_t t = 1; t < tables.size(); ++t) {
    TestCursor& cursor = *cursors[t];
    cursor.InternalFirst();
    while (cursor.GetRecordBuffer(grmNext) == grrOK) {
      cursor.Edit([&] { WritePhoto(cursor, std::string(25, 'z')); });
      ASSERT_EQ(cursor.FErrorCode, 0) << cursor.FErrorMessage;
    }
  }
  EXPECT_EQ(MessageOf<EQDBException>([&] { Session.Rollback(); }), "Rollback refused - Native error: 99101");
  Session.InTransaction = false;

  Session.StartTransaction();
  for (std::size_t t = 1; t < tables.size(); ++t) {
    const Dish added{tables[t] + "+", std::string(40, 'n')};
    ASSERT_TRUE(AddDish(*cursors[t], added.Title, added.Photo));
    expected[t].push_back(added);
  }
  Session.Commit(false);
  for (std::size_t t = 1; t < tables.size(); ++t) EXPECT_EQ(StoredDishes(*cursors[t]), expected[t]) << tables[t];
  Reopen();
  for (std::size_t t = 1; t < tables.size(); ++t) EXPECT_EQ(StoredDishes(Open(Session, tables[t])), expected[t]);
}

}  // namespace
}  // namespace qdb::test
