// The engine dataset with the real expression layer: filter texts of the whole
// grammar and their parse errors, Locate on a date field with numeric keys, and a
// parsed WHERE condition set as the SQL filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/expressions/QDBExpression.h"
#include "tests/engine/sql/nodes/NodeTable.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/TestTableDataSet.h"

namespace qdb::test {
namespace {

// Items has four rows with deliberate gaps: N is set only in row 2, S is missing from row 4, and D
// is set only in row 1. The ID lists the tests expect follow from these gaps, so a change to a row
// changes the answers of several tests.
class DataSetExpressionTest : public ::testing::Test {
protected:
  // Day count 0 is turned into the engine's own date number for D. The rows go in before the
  // dataset opens.
  void SetUp() override {
    TQDBVariant epoch;
    epoch.SetAsTDate(0);
    Items.Insert({.I = 1, .D = epoch.AsQDBDate(), .S = "pear"});
    Items.Insert({.I = 2, .S = "plum", .N = 5});
    Items.Insert({.I = 3, .S = "apple"});
    Items.Insert({.I = 4});
    DataSet.SetDatabaseName("MEMORY");
    DataSet.Open();
  }
  void TearDown() override { DataSet.Close(); }

  // Walks from the first row to Eof, so the result is the rows the current filters let through, in
  // walk order. It leaves the dataset at its end, not on the row it stood on before.
  std::vector<int> WalkIDs() {
    std::vector<int> ids;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) ids.push_back(DataSet.FieldByName("I")->AsInteger());
    return ids;
  }

  NodeTable Items;
  // Declared after Items because its initialiser uses the session Items holds; members are
  // destroyed in reverse order, so the dataset also goes before that session.
  TestTableDataSet DataSet{Items.Session.get(), "Items"};
};

TEST_F(DataSetExpressionTest, FilterTextsOfTheWholeGrammar) {
  struct Case {
    const char* Filter;
    plat::TFilterOptions Options;
    std::vector<int> IDs;
  };
  // I + N = 7 finds only row 2 (2 + 5), as a null N gives no match. The last three cases are about
  // options: 'PE*' finds pear once case is ignored, 'pe*' finds nothing under foNoPartialCompare,
  // and 'PEAR' without options fails on case.
  const Case cases[] = {
      {"S LIKE 'p%'", 0, {1, 2}},
      {"I = 1 OR I = 4", 0, {1, 4}},
      {"NOT (I > 2)", 0, {1, 2}},
      {"N IS NULL", 0, {1, 3, 4}},
      {"S IS NOT NULL AND I BETWEEN 2 AND 3", 0, {2, 3}},
      {"UPPER(S) = 'APPLE'", 0, {3}},
      {"I + N = 7", 0, {2}},
      {"S = 'PE*'", plat::foCaseInsensitive, {1}},
      {"S = 'pe*'", plat::foNoPartialCompare, {}},
      {"S = 'PEAR'", 0, {}},
  };
  // Filtering stays on through the loop, so each SetFilterData has to replace the text and options
  // of a filter that is already active.
  DataSet.SetFiltered(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Filter);
    DataSet.SetFilterData(c.Filter, c.Options);
    EXPECT_EQ(WalkIDs(), c.IDs);
  }
}

TEST_F(DataSetExpressionTest, ParseErrorsOfAFilterTextReachTheCallerAndKeepThePreviousFilter) {
  struct Case {
    const char* Filter;
    std::int32_t Code;
    const char* Message;
  };
  // An unfinished text is reported at a token that exists: "I = " names the "=" in column 3. In
  // the last case the first LIKE, column 5 of the second line, is named and not the second one in
  // column 10.
  const Case cases[] = {
      {"  ", 30119, "Blank SQL command"},
      {"I = ", 30065, "Unexpected token '=' found at line 1, column 3"},
      {"I = 1 AND\n  S LIKE LIKE", 30065, "Unexpected token 'LIKE' found at line 2, column 5"},
  };
  // A valid filter is in force before each bad text. After the error both its text and its effect,
  // rows 3 and 4, must still be there.
  DataSet.SetFilterText("I > 2");
  DataSet.SetFiltered(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Filter);
    const EQDBException error = Raised([&] { DataSet.SetFilterText(c.Filter); });
    EXPECT_EQ(error.NativeError, c.Code);
    EXPECT_EQ(error.Message(), std::string(c.Message) + " - Native error: " + std::to_string(c.Code));
    EXPECT_EQ(DataSet.Filter(), "I > 2");
    EXPECT_EQ(WalkIDs(), (std::vector<int>{3, 4}));
  }
}

TEST_F(DataSetExpressionTest, LocateOnADateFieldTakesANumberAsADayCount) {
  // Starting from the last row, row 4, means that I = 1 afterwards can only come from Locate
  // having moved the dataset.
  DataSet.Last();
  EXPECT_TRUE(DataSet.Locate("D", plat::TVariant::FromInteger(0), 0));
  EXPECT_EQ(DataSet.FieldByName("I")->AsInteger(), 1);
  DataSet.Last();
  EXPECT_TRUE(DataSet.Locate("D", plat::TVariant::FromDouble(0.0), 0));
  EXPECT_EQ(DataSet.FieldByName("I")->AsInteger(), 1);
  EXPECT_FALSE(DataSet.Locate("D", plat::TVariant::FromInteger(1), 0));
}

TEST_F(DataSetExpressionTest, AParsedWhereConditionFiltersAsTheSQLFilter) {
  TQDBExpression where;
  where.ParseForFilter(nullptr, u"I >= 2 AND S IS NOT NULL", false, false);
  // The dataset gets the address of a local expression. The test sets the filter back to nullptr
  // before it ends, because the dataset belongs to the fixture and is closed only after the locals
  // are gone.
  DataSet.SetSQLFilter(&where, nullptr, nullptr);
  DataSet.Refresh();
  // Row 4 passes I >= 2 but has no S, so the second half of the condition drops it.
  EXPECT_EQ(WalkIDs(), (std::vector<int>{2, 3}));
  TQDBExpression other;
  other.ParseForFilter(nullptr, u"I < 3", false, false);
  DataSet.SetSQLFilter(&other, nullptr, nullptr);
  DataSet.Refresh();
  EXPECT_EQ(WalkIDs(), (std::vector<int>{1, 2}));
  DataSet.SetSQLFilter(nullptr, nullptr, nullptr);
  DataSet.Refresh();
  EXPECT_EQ(WalkIDs(), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace qdb::test
