// Primary and unique indexes keep their keys unique through the local cursor on every
// kind of database, whether or not the table holds the constraint the index implies:
// a post that would give an index a key it holds is refused with the constraint's
// error (the cursor's -8 with its message; on TEMP, whose posts check no constraint,
// the error of the table's refusal itself), and the rows and every index stay as they
// were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

enum DishColumn : std::int32_t { dcID, dcCode, dcName };

// ID under the primary index, Code under a unique one (a null Code is a key too),
// Name under an ordinary one; no constraint of the table covers the first two.
const std::vector<Row> kDishes = {{std::int64_t{1}, std::int64_t{10}, std::string("Soup")},
                                  {std::int64_t{2}, std::int64_t{20}, std::string("Stew")},
                                  {std::int64_t{3}, std::monostate{}, std::string("Pie")}};

const std::string kPrimaryRefused =
    "Primary Key constraint 'C_PK$ID' violated. Duplicate found. - Native error: 30319";
const std::string kUniqueRefused = "Constraint unique 'C_Unique$Code' violated. Duplicate found. - Native error: 30320";

// The native code at the end of a refusal's message.
std::int32_t NativeCode(const std::string& Refusal) { return std::stoi(Refusal.substr(Refusal.size() - 5)); }

struct KeyChange {
  const char* Name;
  // A row to insert, or the changes of the row with ID EditedID.
  Row Inserted;
  std::int64_t EditedID = 0;
  std::vector<std::pair<std::int32_t, Cell>> Changes;
  std::string Refusal;  // empty: the change is taken
};

const KeyChange kChanges[] = {
    {"insert of a taken ID", {std::int64_t{1}, std::int64_t{40}, std::string("Kasha")}, 0, {}, kPrimaryRefused},
    {"insert of a taken code", {std::int64_t{4}, std::int64_t{10}, std::string("Kasha")}, 0, {}, kUniqueRefused},
    {"insert of a second null code", {std::int64_t{4}, std::monostate{}, std::string("Kasha")}, 0, {}, kUniqueRefused},
    {"insert of new keys", {std::int64_t{4}, std::int64_t{40}, std::string("Soup")}, 0, {}, ""},
    {"ID changed to another row's", {}, 2, {{dcID, std::int64_t{1}}}, kPrimaryRefused},
    {"code changed to another row's", {}, 2, {{dcCode, std::int64_t{10}}}, kUniqueRefused},
    {"null code given another row's", {}, 3, {{dcCode, std::int64_t{20}}}, kUniqueRefused},
    {"code changed to null beside a null", {}, 1, {{dcCode, std::monostate{}}}, kUniqueRefused},
    {"both keys changed to new ones", {}, 2, {{dcID, std::int64_t{5}}, {dcCode, std::int64_t{50}}}, ""},
    {"a row's own keys kept", {}, 1, {{dcName, std::string("Borscht")}}, ""},
};

class UniqueKeyTest : public DatabaseFileTest {
protected:
  std::unique_ptr<TQDBLocalSession> Prepare(const std::string& Alias) {
    std::unique_ptr<TQDBLocalSession> session = ConnectAlias(Alias);
    CreateTable(*session, "Dishes", {{"ID", aftInteger}, {"Code", aftInteger}, {"Name", aftString, 20}},
                {{"idxID", {"ID"}, true, true}, {"idxCode", {"Code"}, false, true}, {"idxName", {"Name"}}});
    CursorTable dishes(*session, "Dishes");
    for (const Row& row : kDishes) EXPECT_EQ(dishes.Append(row), 0);
    return session;
  }

  // The rows along physical order and along each index, each walk sorted by ID.
  static std::vector<std::vector<Row>> Walks(TQDBLocalSession& Session) {
    CursorTable table(Session, "Dishes");
    std::vector<std::vector<Row>> walks;
    for (const char* index : {"", "idxID", "idxCode", "idxName"}) {
      table.UseIndex(index);
      std::vector<Row> rows;
      while (table.Read(grmNext) == grrOK) rows.push_back(table.CurrentRow());
      std::sort(rows.begin(), rows.end(), [](const Row& A, const Row& B) {
        return std::get<std::int64_t>(A[dcID]) < std::get<std::int64_t>(B[dcID]);
      });
      walks.push_back(std::move(rows));
    }
    return walks;
  }

  // The rows the change should leave: the old ones when refused.
  static std::vector<Row> Expected(const KeyChange& Change, bool Refused) {
    std::vector<Row> rows = kDishes;
    if (Refused) return rows;
    if (Change.EditedID == 0) rows.push_back(Change.Inserted);
    for (Row& row : rows)
      if (std::get<std::int64_t>(row[dcID]) == Change.EditedID)
        for (const auto& [column, value] : Change.Changes) row[column] = value;
    std::sort(rows.begin(), rows.end(), [](const Row& A, const Row& B) {
      return std::get<std::int64_t>(A[dcID]) < std::get<std::int64_t>(B[dcID]);
    });
    return rows;
  }
};

TEST_F(UniqueKeyTest, APostGivingAnIndexAKeyItHoldsIsRefusedOnEveryDatabase) {
  for (const char* alias : {"MEMORY", "TEMP", "file"})
    for (const KeyChange& change : kChanges) {
      SCOPED_TRACE(std::string(alias) + ": " + change.Name);
      const bool temp = std::string(alias) == "TEMP";
      auto session = Prepare(alias);
      bool refused = !change.Refusal.empty();
      {
        CursorTable dishes(*session, "Dishes");
        if (change.EditedID == 0 && temp && refused) {
          EXPECT_QDB_ERROR(dishes.Append(change.Inserted), NativeCode(change.Refusal), change.Refusal);
          dishes.Cursor().InternalCancel(true);
        } else if (change.EditedID == 0) {
          EXPECT_EQ(dishes.Append(change.Inserted), refused ? -8 : 0);
          EXPECT_EQ(dishes.Cursor().FErrorMessage, change.Refusal);
        } else {
          dishes.UseIndex("idxID");
          ASSERT_TRUE(dishes.SeekKey({change.EditedID}));
          // TEMP refuses every edit.
          refused = refused || temp;
          EXPECT_EQ(dishes.Edit(change.Changes), temp ? -9 : refused ? -8 : 0);
          EXPECT_EQ(dishes.Cursor().FErrorMessage, temp ? "" : change.Refusal);
        }
      }
      for (const std::vector<Row>& walk : Walks(*session)) EXPECT_TRUE(walk == Expected(change, refused));
      if (std::string(alias) == "file") {
        session.reset();
        auto reopened = ConnectFile(Path);
        for (const std::vector<Row>& walk : Walks(*reopened)) EXPECT_TRUE(walk == Expected(change, refused));
        reopened.reset();
        std::filesystem::remove(Path);
      } else {
        TQDBLocalCursor(*session, "Dishes").DeleteTable();
      }
    }
}

}  // namespace
}  // namespace qdb::test
