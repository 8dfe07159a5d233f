// One-table queries through the processor: column lists and "*", WHERE, ORDER BY by
// name, number and unselected column, and which results may be edited.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// Runs SQL texts against freshly made tables and checks what comes back: rows, field names, the
// read-only flag or the error message. Both fixtures create their table in SetUp and drop it in
// TearDown, and each suite runs once on "MEMORY" and once on "Book". A text goes either through
// Rows, which gives the rows as strings, or through Open, whose result holds a processor and a
// view to read or edit. Cells are joined by "|" and a null reads "null".
struct QueryCase {
  std::string Text;
  std::vector<std::string> Rows;
};

class SingleTableSelect : public SelectOnEveryDatabase {
protected:
  void SetUp() override {
    SelectOnEveryDatabase::SetUp();
    Run("CREATE TABLE t (a INTEGER, b VARCHAR(10), c INTEGER)");
    // The stored order of a is 3, 1, 2, 4, while sorting by c gives 2, 1, 3, 4, so neither passes
    // for a sort by a. The null and the repeated 'y' in b serve the IS NULL and DISTINCT cases.
    Run("INSERT INTO t VALUES (3, 'x', 30), (1, 'y', 20), (2, null, 10), (4, 'y', 40)");
  }
  void TearDown() override {
    // The table goes before the base fixture ends: MEMORY outlives a test, and the next SetUp
    // creates t again.
    Run("DROP TABLE t");
    SelectOnEveryDatabase::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Places, SingleTableSelect, ::testing::Values("MEMORY", "Book"));

TEST_P(SingleTableSelect, ReturnsTheSelectedColumnsOfTheRowsWhereTheConditionHolds) {
  // Rows are compared in order, so each case that yields several rows has an ORDER BY. A number
  // there counts the selected columns: in "SELECT a, c ... ORDER BY 2 DESC" it means c, giving 40,
  // 30, 20, 10.
  const std::vector<QueryCase> cases = {
      {"SELECT * FROM t ORDER BY a", {"1|y|20", "2|null|10", "3|x|30", "4|y|40"}},
      {"SELECT a, b FROM t WHERE c > 15 ORDER BY a", {"1|y", "3|x", "4|y"}},
      {"select b, a from t where b = 'y' order by a desc", {"y|4", "y|1"}},
      {"SELECT a FROM t ORDER BY c", {"2", "1", "3", "4"}},
      {"SELECT a, c FROM t ORDER BY 2 DESC", {"4|40", "3|30", "1|20", "2|10"}},
      {"SELECT * FROM t ORDER BY 3", {"2|null|10", "1|y|20", "3|x|30", "4|y|40"}},
      {"SELECT x.a FROM t x WHERE x.b IS NULL", {"2"}},
      {"SELECT a AS k FROM t AS u WHERE u.a < 3 ORDER BY k", {"1", "2"}},
      {"SELECT a FROM t WHERE a > 10", {}},
      {"SELECT DISTINCT b FROM t ORDER BY b", {"null", "x", "y"}},
      {"(SELECT a FROM t WHERE a = 1)", {"1"}},
  };
  for (const QueryCase& c : cases) {
    EXPECT_EQ(Rows(c.Text), c.Rows) << c.Text;
    // Asking for a live result may change how the rows are reached, but not which rows come or
    // their order.
    for (bool live : {false, true}) {
      TResult result = Open(c.Text, live);
      EXPECT_EQ(ReadRows(*result.View), c.Rows) << c.Text << (live ? " live" : "");
    }
  }
}

TEST_P(SingleTableSelect, ShowsTheColumnsUnderTheirAliases) {
  TResult result = Open("SELECT b AS name, a FROM t ORDER BY a", true);
  EXPECT_EQ(FieldNames(*result.View), (std::vector<std::string>{"name", "a"}));
}

TEST_P(SingleTableSelect, OnlyALiveOneTableResultMayBeEdited) {
  // The flag tells whether the result is editable when asked for live. DISTINCT on a plain column
  // stays editable; a computed column, TOP or an aggregate makes the result read-only despite the
  // request.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"SELECT a, b FROM t ORDER BY a", true},
      {"SELECT * FROM t WHERE a > 1", true},
      {"SELECT DISTINCT b FROM t", true},
      {"SELECT a + 1 FROM t", false},
      {"SELECT TOP 2 a FROM t", false},
      {"SELECT COUNT(*) FROM t", false},
  };
  for (const auto& [text, editable] : cases) {
    TResult readOnly = Open(text, false);
    EXPECT_TRUE(readOnly.Processor->ReadOnly()) << text;
    TResult live = Open(text, true);
    EXPECT_EQ(live.Processor->ReadOnly(), !editable) << text;
  }
}

TEST_P(SingleTableSelect, AnEditPostedThroughALiveResultIsStored) {
  {
    // The inner block destroys the result before the row is read back, so the check sees what the
    // table stored.
    TResult result = Open("SELECT a, b FROM t WHERE a = 2", true);
    ASSERT_FALSE(result.Processor->ReadOnly());
    result.View->Edit();
    result.View->FieldByName("b")->SetAsString("z");
    result.View->Post();
  }
  // Column c was not in the edited result; its 10 must survive the post.
  EXPECT_EQ(Rows("SELECT a, b, c FROM t WHERE a = 2"), (std::vector<std::string>{"2|z|10"}));
}

TEST_P(SingleTableSelect, AReadOnlyResultRefusesEdits) {
  TResult result = Open("SELECT a, b FROM t WHERE a = 2", false);
  // The refusal comes at Edit, before a field can be set.
  EXPECT_THROW(result.View->Edit(), plat::Exception);
  EXPECT_EQ(Rows("SELECT b FROM t WHERE a = 2"), (std::vector<std::string>{"null"}));
}

TEST_P(SingleTableSelect, MalformedQueriesFailWithTheirMessage) {
  // Rows holds one entry here, the whole message. Columns count from 1; when the text ends too
  // soon, the found token is empty and the column is where the last token starts: 10 for "SELECT a
  // FROM", the F of FROM.
  const std::vector<QueryCase> cases = {
      {"SELECT a FROM t x y", {"End of SQL command expected, but 'y' found at line 1, column 19 - Native error: 20260"}},
      {"SELECT a", {"Token 'FROM' expected, but '' found at line 1, column 8 - Native error: 30184"}},
      {"SELECT a FROM t ORDER a", {"Token 'BY' expected, but 'a' found at line 1, column 23 - Native error: 30188"}},
      {"SELECT a FROM t ORDER BY z", {"Column 'z' from ORDER BY clause not found - Native error: 30195"}},
      {"SELECT a FROM t ORDER BY 5", {"Invalid field number in ORDER BY clause: 5 - Native error: 20243"}},
      {"SELECT TOP x a FROM t", {"Integer expected, but 'x' found at line 1, column 12 - Native error: 30158"}},
      {"SELECT TOP 1, y a FROM t", {"Integer expected, but 'y' found at line 1, column 15 - Native error: 30159"}},
      {"SELECT a FROM", {"Table name expected, but '' found at line 1, column 10 - Native error: 30180"}},
      {"SELECT a FROM t WHERE a = 1 HAVING a > 1",
       {"'Having' condition is not applicable - Native error: 20244"}},
      {"SELECT a AS 1 FROM t", {"Field pseudonym expected, but '1' found at line 1, column 13 - Native error: 30162"}},
      {"SELECT , FROM t", {"Expression expected, but ',' found at line 1, column 8 - Native error: 30160"}},
      {"SELECT a FROM t, ", {"Table name expected, but '' found at line 1, column 16 - Native error: 30181"}},
      {"SELECT a FROM nosuch",
       {GetParam() == "MEMORY"
            ? "Error on opening table \"nosuch\" (InMemory = 1) in SQL query: Table not found, table name = nosuch - "
              "Native error: 10028 - Native error: 10303"
            : "Error on opening table \"nosuch\" (InMemory = 0) in SQL query: Table 'nosuch' not exists. - Native "
              "error: 30396 - Native error: 10303"}},
  };
  for (const QueryCase& c : cases)
    EXPECT_EQ(MessageOf<EQDBException>([&] { Open(c.Text); }), c.Rows[0]) << c.Text;
}

// The book window's tree query over a table stored in shuffled order.
class BookQuery : public SelectOnEveryDatabase {
protected:
  void SetUp() override {
    SelectOnEveryDatabase::SetUp();
    // ByLevel holds the sort columns of the queries below in the same order, so the rows can be
    // read sorted through the index.
    Run("CREATE TABLE Recipes (ID AUTOINC, ParentID INTEGER, ItemType BYTE, Mark SMALLINT, Name VARCHAR(100), "
        "Level INTEGER, SortCode INTEGER, PRIMARY KEY (ID), INDEX ByLevel (Level, SortCode))");
    std::vector<int> order(kRows);
    for (int i = 0; i < kRows; ++i) order[i] = i;
    // The fixed seed repeats the same order on each run with the same standard library.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::string text;
    // Only Name keeps i itself; ID follows the insertion order. For i = 123 the row has ParentID
    // 12, Name 'n123', Level 4 and SortCode 3.
    for (int i : order) {
      text += "INSERT INTO Recipes (ParentID, ItemType, Mark, Name, Level, SortCode) VALUES (" +
              std::to_string(i / 10) + ", 1, 0, 'n" + std::to_string(i) + "', " + std::to_string(i % 7) + ", " +
              std::to_string(i % 5) + ");";
    }
    Run(text);
  }
  void TearDown() override {
    Run("DROP TABLE Recipes");
    SelectOnEveryDatabase::TearDown();
  }
  static constexpr int kRows = 1000;
};

INSTANTIATE_TEST_SUITE_P(Places, BookQuery, ::testing::Values("MEMORY", "Book"));

TEST_P(BookQuery, ReadsLiveInLevelAndSortCodeOrderWithoutATemporaryTable) {
  // Comparing with a list taken beforehand leaves out temporary tables that were already there.
  const std::vector<std::string> tempBefore = TempTables();
  TResult result = Open("select ID, ParentID, ItemType, Mark, Name from Recipes order by Level,SortCode", true);
  EXPECT_EQ(TempTables(), tempBefore);
  EXPECT_FALSE(result.Processor->ReadOnly());
  TQDBTable& view = *result.View;
  EXPECT_EQ(FieldNames(view), (std::vector<std::string>{"ID", "ParentID", "ItemType", "Mark", "Name"}));
  int count = 0;
  // Below the lowest possible key, 0, so the first row passes.
  int previousKey = -1;
  for (view.First(); !view.Eof(); view.Next()) {
    // Level and SortCode are not selected, so they are worked out again from the number after the
    // 'n' in Name.
    const int i = std::stoi(view.FieldByName("Name")->AsString().substr(1));
    // SortCode stays below 10, so one number orders the pair: n123 gives 4 * 10 + 3 = 43.
    const int key = (i % 7) * 10 + i % 5;
    // Equal keys are allowed, since 1000 rows share 35 pairs of Level and SortCode.
    EXPECT_LE(previousKey, key);
    previousKey = key;
    ++count;
  }
  // The order check alone would pass on an empty or shortened result.
  EXPECT_EQ(count, kRows);

  // The loop left the view at its end; the edit needs a current row.
  view.First();
  const std::string id = view.FieldByName("ID")->AsString();
  view.Edit();
  view.FieldByName("Name")->SetAsString("edited");
  view.Post();
  // The second query runs while the live result is still open and must already see the posted
  // name.
  EXPECT_EQ(Rows("SELECT Name FROM Recipes WHERE ID = " + id), (std::vector<std::string>{"edited"}));
}

TEST_P(BookQuery, IsReadOnlyWithoutRequestLive) {
  TResult result = Open("select ID, ParentID, ItemType, Mark, Name from Recipes order by Level,SortCode", false);
  EXPECT_TRUE(result.Processor->ReadOnly());
  EXPECT_EQ(ReadRows(*result.View).size(), static_cast<std::size_t>(kRows));
}

}  // namespace
}  // namespace qdb::test
