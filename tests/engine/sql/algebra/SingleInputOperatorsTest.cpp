// The operators over one input, built as SELECT execution builds them over MEMORY
// tables: the one-table operator, the computed select list with its filter, ORDER BY
// and DISTINCT, grouping with every aggregate and HAVING, and TOP; the result tables
// they leave in TEMP, and their errors.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "engine/sql/algebra/QDBAOGroupBy.h"
#include "engine/sql/algebra/QDBAOSQLTopRowCount.h"
#include "engine/sql/algebra/QDBAOTableExpr.h"
#include "tests/engine/sql/algebra/OperatorTree.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

using Rows = std::vector<std::string>;

// Each test runs once per database kind, with the same expected rows for both. SelectList and
// Grouped build the trees, and Run from the base fixture locks, executes and reads them.
class SingleInputOperatorsTest : public OperatorTreeOnEveryDatabase {
protected:
  // The base SetUp must come first: it chooses the database whose name MakeTable gives to the new
  // tables.
  void SetUp() override {
    OperatorTreeOnEveryDatabase::SetUp();
    // The rows are picked for their edge cases: (2, 20) occurs twice for DISTINCT, A = 1 has two
    // different values of B, and the group A = 3 has nothing but a null B.
    MakeTable("T", {"A", "B"}, {{1, 10}, {2, 20}, {1, 30}, {3, {}}, {2, 20}});
    MakeTable("Empty", {"A", "B"}, {});
  }

  // SELECT Items FROM Table [WHERE Where] [ORDER BY OrderBy]: a computed select list
  // over the table.
  std::unique_ptr<TQDBAO> SelectList(const std::string& Table, std::vector<TQDBSelectListItem> Items,
                                     const std::string& Where = "", bool Distinct = false) {
    // The operator receives the scan by move, so destroying the returned root also ends the scan
    // below it.
    auto root = std::make_unique<TQDBAOTableExpr>(Scan(Table));
    if (!Where.empty()) root->SetFilter(ParseCondition(Where));
    // The fixture's SetResultFields also settles who owns the parsed expressions: those the
    // operator takes are released from FOwnedItems, so they are not deleted twice.
    SetResultFields(*root, std::move(Items), Distinct);
    return root;
  }

  // SELECT Items FROM Table GROUP BY GroupBy [HAVING Having].
  std::unique_ptr<TQDBAO> Grouped(const std::string& Table, std::vector<TQDBSelectListItem> Items,
                                  const std::vector<std::string>& GroupBy, const std::string& Having = "",
                                  bool Distinct = false) {
    TQDBFields groupBy;
    for (const std::string& name : GroupBy) groupBy.Append(Column(name));
    // The constructor reads Items, so they may be moved only afterwards, in the SetResultFields
    // call. An empty GroupBy is passed as a null pointer, which makes the whole input one group.
    auto root = std::make_unique<TQDBAOGroupBy>(Scan(Table), Items, GroupBy.empty() ? nullptr : &groupBy);
    // HAVING is the filter of the grouping operator itself, so it tests finished groups and may
    // use aggregates, whereas the filter in SelectList tests single rows.
    if (!Having.empty()) root->SetFilter(ParseCondition(Having));
    SetResultFields(*root, std::move(Items), Distinct);
    return root;
  }
};

// The parameter Book makes the base SetUp create a database file; with MEMORY the fixture keeps
// its default database name.
INSTANTIATE_TEST_SUITE_P(Databases, SingleInputOperatorsTest, ::testing::Values("MEMORY", "Book"));

// A plain scan has nothing to compute, so its result is the table under its own name and TEMP
// stays empty.
TEST_P(SingleInputOperatorsTest, OneTableOperatorShowsTheTableItself) {
  auto root = Scan("T");
  std::vector<TQDBSelectListItem> all{Column("*")};
  SetResultFields(*root, all);
  EXPECT_EQ(Run(*root), (Rows{"1|10", "2|20", "1|30", "3|null", "2|20"}));
  EXPECT_EQ(root->ResultDataset()->TableName(), "T");
  EXPECT_TRUE(TempTables().empty());

  // WHERE parts pushed down to the table, and DISTINCT over "*" (every field).
  auto filtered = Scan("T");
  filtered->SetFilter(ParseCondition("A = 2"));
  SetResultFields(*filtered, all);
  EXPECT_EQ(Run(*filtered), (Rows{"2|20", "2|20"}));
  auto distinct = Scan("T");
  SetResultFields(*distinct, all, true);
  // DISTINCT promises no row order here, so the rows are compared as a multiset, which still
  // notices a repeat that was kept or a row that was lost.
  const Rows distinctRows = Run(*distinct);
  EXPECT_EQ(std::multiset<std::string>(distinctRows.begin(), distinctRows.end()),
            (std::multiset<std::string>{"1|10", "2|20", "1|30", "3|null"}));

  // A select list shows exactly its fields, in its order, under their aliases.
  auto projected = Scan("T");
  SetResultFields(*projected, {Column("B"), Column("A", "X")});
  EXPECT_EQ(Run(*projected), (Rows{"10|1", "20|2", "30|1", "null|3", "20|2"}));
  EXPECT_EQ(projected->ResultDataset()->Fields()[1]->FieldName(), "X");

  // ORDER BY reads the table itself through an index made for it.
  auto ordered = Scan("T");
  // The first argument lists the key fields and the second those that run descending, so B falls
  // while A rises. The null in B comes last under the descending order.
  ordered->SetIndex("B;A", "B", "");
  EXPECT_EQ(Run(*ordered), (Rows{"1|30", "2|20", "2|20", "1|10", "3|null"}));

  auto qualified = Scan("T", "X");
  // The scan knows its table as T and by the alias X, so the qualifier Y matches neither and the
  // error names all three.
  std::vector<TQDBSelectListItem> wrong{Column("Y.A")};
  EXPECT_QDB_ERROR(SetResultFields(*qualified, wrong), 30327,
                   "Invalid table name in reference. Table name = T, table alias = X, tname = Y - Native error: 30327");
  // The expected text contains InMemory = 1, so it can hold only for the MEMORY run.
  if (GetParam() == "MEMORY")
    EXPECT_QDB_ERROR(Scan("Missing"), 10303,
                   "Error on opening table \"Missing\" (InMemory = 1) in SQL query: Table not found, table name = "
                   "Missing - Native error: 10028 - Native error: 10303");
}

// Each case builds a fresh tree over T, with filter, DISTINCT and ordering set before Run. The
// expected rows show that a null operand makes the sum null and that an ascending order puts nulls
// first.
TEST_P(SingleInputOperatorsTest, ComputedSelectListWithFilterOrderAndDistinct) {
  struct Case {
    const char* Name;
    std::vector<std::string> Items;  // "=expression AS alias" or a column
    std::string Where;
    std::string OrderBy, Desc;
    bool Distinct;
    Rows Expected;
  };
  const Case cases[] = {
      {"values", {"A", "=A + B AS S"}, "", "", "", false, {"1|11", "2|22", "1|31", "3|null", "2|22"}},
      {"filter", {"B", "=A * 2 AS D"}, "A > 1", "", "", false, {"20|4", "null|6", "20|4"}},
      {"order", {"A", "B"}, "", "B", "", false, {"3|null", "1|10", "2|20", "2|20", "1|30"}},
      {"order desc", {"A", "B"}, "", "A;B", "A;B", false, {"3|null", "2|20", "2|20", "1|30", "1|10"}},
      {"distinct", {"A", "B"}, "", "", "", true, {"1|10", "2|20", "1|30", "3|null"}},
      {"distinct drops repeats far apart", {"A"}, "", "", "", true, {"1", "2", "3"}},
      {"distinct nulls are equal", {"=B - B AS Z"}, "", "", "", true, {"0", "null"}},
      {"alias in order", {"=0 - A AS N"}, "", "N", "", false, {"-3", "-2", "-2", "-1", "-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TQDBSelectListItem> items;
    for (const std::string& item : c.Items) {
      // A leading equals sign marks an expression; anything else is a plain column name.
      if (item[0] != '=') {
        items.push_back(Column(item));
        continue;
      }
      const auto as = item.find(" AS ");
      // For "=A + B AS S" the separator is found at 6, so the text is the 5 characters from 1, A +
      // B, and the alias starts at 10.
      items.push_back(Expression(item.substr(1, as - 1), item.substr(as + 4)));
    }
    auto root = SelectList("T", items, c.Where, c.Distinct);
    // The ordering may name an alias: the last case sorts by N, which exists only in the select
    // list and not in T.
    if (!c.OrderBy.empty()) root->SetIndex(c.OrderBy, c.Desc, "");
    const Rows rows = Run(*root);
    // The columns show under their aliases.
    for (std::size_t i = 0; i < c.Items.size(); ++i) {
      const std::string& item = c.Items[i];
      const std::string shown = item[0] == '=' ? item.substr(item.find(" AS ") + 4) : item;
      EXPECT_EQ(root->ResultDataset()->Fields()[static_cast<int>(i)]->FieldName(), shown);
    }
    // Only DISTINCT without an ordering leaves the row order open. All other cases are compared
    // row by row, so they also check that stored rows keep their order.
    if (c.Distinct && c.OrderBy.empty()) {
      EXPECT_EQ(std::multiset<std::string>(rows.begin(), rows.end()),
                std::multiset<std::string>(c.Expected.begin(), c.Expected.end()));
    } else {
      EXPECT_EQ(rows, c.Expected);
    }
  }
}

TEST_P(SingleInputOperatorsTest, ResultTablesGoWithTheTree) {
  {
    // The inner block bounds the life of the tree: its result table must exist after Run and be
    // gone once root is destroyed.
    auto root = SelectList("T", {Column("A"), Expression("B + 1", "C")});
    Run(*root);
    const std::vector<std::string> temp = TempTables();
    ASSERT_EQ(temp.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the name is not checked.
    EXPECT_EQ(temp[0].rfind("TEMPORARY_TABLE_{", 0), 0u) << temp[0];
  }
  EXPECT_TRUE(TempTables().empty());
}

TEST_P(SingleInputOperatorsTest, TopStoresTheRowsAsNumberedWhereTheyAreStored) {
  struct Case {
    // First counts from 1, and -1 stands for no starting row. With First 2 and Count 3 the rows 2,
    // 3 and 4 are expected; a First beyond the last row gives an empty result.
    std::int32_t First, Count;
    std::string Where;
    bool Distinct;
    Rows Expected;
  };
  const Case cases[] = {
      {-1, 2, "", false, {"1|11", "2|22"}},
      {-1, 0, "", false, {}},
      {2, 3, "", false, {"2|22", "1|31", "3|null"}},
      // TOP 2,3 over a computed column: rows 3 and 4 of what the list stores.
      {3, 2, "", false, {"1|31", "3|null"}},
      {9, 2, "", false, {}},
      // Rows are numbered after the filter and DISTINCT drop theirs.
      {2, 2, "A <> 1", false, {"3|null", "2|22"}},
      {2, 9, "", true, {"2|22", "1|31", "3|null"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Count) + "," + std::to_string(c.First) + " " + c.Where);
    // The filter A <> 1 leaves 2|22, 3|null and 2|22, so starting at 2 gives the last two.
    // Numbering before the filter would give other rows.
    auto list = SelectList("T", {Column("A"), Expression("A + B", "S")}, c.Where, c.Distinct);
    TQDBAOSQLTopRowCount top(std::move(list));
    top.SetTopRowCount(c.First, c.Count);
    const Rows rows = Run(top);
    // For DISTINCT only the number of rows is checked, as their order is open: four different rows
    // less the skipped first one leave three.
    EXPECT_EQ(rows.size(), c.Expected.size());
    if (!c.Distinct) {
      EXPECT_EQ(rows, c.Expected);
    }
  }

  // Under ORDER BY the child stores every row in order; TOP takes them from there.
  auto ordered = SelectList("T", {Column("A"), Column("B")});
  // Descending by B the child gives 30, 20, 20, 10, null, so rows 2 and 3 are the two equal ones
  // and their order among themselves cannot show.
  ordered->SetIndex("B", "B", "");
  TQDBAOSQLTopRowCount top(std::move(ordered));
  top.SetTopRowCount(2, 2);
  EXPECT_EQ(Run(top), (Rows{"2|20", "2|20"}));
}

// A row reads A, COUNT(*), COUNT(B), SUM, MIN, MAX and AVG. For A = 1 the values 10 and 30 give
// 1|2|2|40|10|30|20.00. For A = 3 the only B is null, so it counts as a row but not as a value,
// and the other aggregates are null.
TEST_P(SingleInputOperatorsTest, GroupingWithEveryAggregate) {
  struct Case {
    const char* Name;
    std::string Table;
    std::vector<std::string> GroupBy;
    std::string Having;
    bool Distinct;
    Rows Expected;
  };
  const std::vector<std::string> byA{"A"};
  const Case cases[] = {
      {"groups", "T", byA, "", false, {"1|2|2|40|10|30|20.00", "2|2|2|40|20|20|20.00", "3|1|0|null|null|null|null"}},
      {"having", "T", byA, "SUM(B) > 30", false, {"1|2|2|40|10|30|20.00", "2|2|2|40|20|20|20.00"}},
      {"having count", "T", byA, "COUNT(*) = 1", false, {"3|1|0|null|null|null|null"}},
      {"empty input groups", "Empty", byA, "", false, {}},
  };
  // Under SUM(B) > 30 the group A = 3 drops out because its sum is null, which does not satisfy
  // the condition.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TQDBSelectListItem> items{Column("A"),
                                          Expression("COUNT(*)", "N"),
                                          Expression("COUNT(B)", "NB"),
                                          Expression("SUM(B)", "S"),
                                          Expression("MIN(B)", "LO"),
                                          Expression("MAX(B)", "HI"),
                                          Expression("AVG(B)", "M")};
    auto root = Grouped(c.Table, items, c.GroupBy, c.Having, c.Distinct);
    Rows rows = Run(*root);
    for (std::string& row : rows) {
      // The average as two decimals.
      const auto bar = row.rfind('|');
      const std::string average = row.substr(bar + 1);
      if (average != "null") {
        char text[32];
        // Two fixed decimals keep the expected text independent of how many digits the result
        // shows for a floating value.
        std::snprintf(text, sizeof text, "%.2f", std::stod(average));
        row = row.substr(0, bar + 1) + text;
      }
    }
    // This comparison is ordered, so the test relies on the groups coming out by ascending A.
    EXPECT_EQ(rows, c.Expected);
  }
}

// Without GROUP BY the input is one group even when it has no rows: COUNT gives 0 and SUM and MAX
// give null. Only a failing HAVING leaves no row at all.
TEST_P(SingleInputOperatorsTest, AggregatesWithoutGroupBy) {
  struct Case {
    const char* Name;
    std::string Table;
    std::vector<std::string> Items;
    std::string Having;
    Rows Expected;
  };
  // The distinct sum adds 10, 20 and 30 to 60, taking the repeated 20 once and skipping the null;
  // A has the three values 1, 2 and 3.
  const Case cases[] = {
      {"count all twice", "T", {"COUNT(*)", "COUNT(*)"}, "", {"5|5"}},
      {"empty input gives one row", "Empty", {"COUNT(*)", "SUM(B)", "MAX(A)"}, "", {"0|null|null"}},
      // With HAVING the count is taken by a scan, not the row count shortcut.
      {"count all with having", "T", {"COUNT(*)"}, "COUNT(*) > 4", {"5"}},
      {"having fails", "T", {"COUNT(*)"}, "COUNT(*) > 5", {}},
      {"distinct sum", "T", {"SUM DISTINCT (B)", "COUNT DISTINCT (A)"}, "", {"60|3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TQDBSelectListItem> items;
    // The aliases E0, E1 and so on keep the columns apart even when the same aggregate is listed
    // twice.
    for (std::size_t i = 0; i < c.Items.size(); ++i) items.push_back(Expression(c.Items[i], "E" + std::to_string(i)));
    auto root = Grouped(c.Table, items, {}, c.Having);
    EXPECT_EQ(Run(*root), c.Expected);
  }
}

TEST_P(SingleInputOperatorsTest, DistinctOverGroupsIsKept) {
  // SELECT DISTINCT COUNT(*) FROM T GROUP BY A: the groups count 2, 2 and 1. The group
  // column is stored too, but not shown.
  auto root = Grouped("T", {Expression("COUNT(*)", "N")}, {"A"}, "", true);
  const Rows rows = Run(*root);
  // Repeats are judged by the shown column alone. Were the hidden A compared too, the groups (1,
  // 2), (2, 2) and (3, 1) would all differ and three rows would remain.
  EXPECT_EQ(std::multiset<std::string>(rows.begin(), rows.end()), (std::multiset<std::string>{"1", "2"}));
  EXPECT_EQ(root->ResultDataset()->Fields()[0]->FieldName(), "N");
}

TEST_P(SingleInputOperatorsTest, AFailingRowLeavesNoResultTableBehind) {
  // 10 / (A - K) fails on the rows where A = K: the first, second or fourth row read.
  const auto raised = [](const std::function<void()>& Call) {
    try {
      Call();
    } catch (const EQDBException& e) {
      // Number and message are joined into one string, so a single comparison covers both.
      return std::to_string(e.NativeError) + " " + e.Message();
    }
    return std::string("nothing raised");
  };
  // The expected error is taken from a constant division by zero instead of being written out, so
  // the trees must raise just what the bare expression raises.
  const std::string divisionByZero = raised([this] { ParseValue("10 / (1 - 1)")->GetValue(true); });
  // Without this check an expression that raises nothing would make the comparisons below pass for
  // trees that raise nothing either.
  ASSERT_NE(divisionByZero, "nothing raised");
  // The values 1, 2 and 3 make the failure come after none, one and three rows have been read, so
  // the result is abandoned both while empty and while partly filled.
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    const std::string failing = "10 / (A - " + std::to_string(k) + ")";
    // The tree is local to the lambda, so it is destroyed while the exception unwinds, before the
    // text is compared.
    EXPECT_EQ(raised([&] {
                auto root = SelectList("T", {Column("A"), Expression(failing, "F")});
                Run(*root);
              }),
              divisionByZero);
    // Here the division fails inside the argument of an aggregate, while groups are still being
    // collected.
    EXPECT_EQ(raised([&] {
                auto root = Grouped("T", {Column("A"), Expression("SUM(" + failing + ")", "S")}, {"A"});
                Run(*root);
              }),
              divisionByZero);
    // This tree has two operators that can store rows, the ordered list and TOP above it, and
    // neither may leave a table behind.
    EXPECT_EQ(raised([&] {
                auto list = SelectList("T", {Column("A"), Expression(failing, "F")});
                list->SetIndex("F", "", "");
                TQDBAOSQLTopRowCount top(std::move(list));
                // A count of 9 exceeds the five rows of T, so TOP cannot be satisfied before the
                // failing row is reached.
                top.SetTopRowCount(-1, 9);
                Run(top);
              }),
              divisionByZero);
    EXPECT_TRUE(TempTables().empty());
    // The table's shared lock went with the tree.
    auto again = Scan("T");
    EXPECT_TRUE(again->LockTables());
    EXPECT_TRUE(again->UnlockTables());
  }
}

// Rows in vectors: what GROUP BY A with its aggregates, and TOP over an ordering, store.
struct GroupModel {
  // Nulls are skipped, and with Distinct also values already seen. The flag separates a sum of
  // nothing, which is null, from a sum that happens to be 0. For 2, null, 2 the result is 4, or 2
  // with Distinct.
  static std::string Sum(const std::vector<Cell>& Values, bool Distinct) {
    std::set<std::int32_t> seen;
    std::int64_t sum = 0;
    bool any = false;
    for (const Cell& value : Values) {
      // The null test has to stand first, because the value is read to enter it in the set;
      // without Distinct the set stays unused.
      if (!value || (Distinct && !seen.insert(*value).second)) continue;
      sum += *value;
      any = true;
    }
    return any ? std::to_string(sum) : "null";
  }
  // A|COUNT(*)|COUNT(B)|SUM(B)|MIN(B)|MAX(B)|SUM DISTINCT (B) per group of A, groups
  // of more than MinRows rows.
  static std::multiset<std::string> Groups(const IntRows& Rows, int MinRows) {
    // A null key is an ordinary key of the map, so all rows with a null A fall into one group, as
    // GROUP BY is expected to do.
    std::map<std::optional<std::int32_t>, std::vector<Cell>> groups;
    for (const auto& row : Rows) groups[row[0]].push_back(row[1]);
    std::multiset<std::string> result;
    for (const auto& [key, values] : groups) {
      // With MinRows 1 a group needs at least two rows, which matches HAVING COUNT(*) > 1; with 0
      // every group stays, since none is created without a row.
      if (static_cast<int>(values.size()) <= MinRows) continue;
      std::vector<std::int32_t> present;
      for (const Cell& value : values)
        if (value) present.push_back(*value);
      const auto text = [&](bool Max) -> std::string {
        // A group of nulls only has no smallest or largest value, and the end iterator of an empty
        // vector must not be read.
        if (present.empty()) return "null";
        return std::to_string(Max ? *std::max_element(present.begin(), present.end())
                                  : *std::min_element(present.begin(), present.end()));
      };
      // The parts follow the select list of the model test exactly; a column changed there has to
      // be changed here as well.
      result.insert((key ? std::to_string(*key) : "null") + "|" + std::to_string(values.size()) + "|" +
                    std::to_string(present.size()) + "|" + Sum(values, false) + "|" + text(false) + "|" + text(true) +
                    "|" + Sum(values, true));
    }
    return result;
  }
};

// Small random tables are run through the operators and through a simple computation over vectors,
// and both must agree on grouping and on TOP over an ordering.
TEST_P(SingleInputOperatorsTest, GroupingAndTopMatchTheModel) {
  // The fixed seed gives the same generator sequence on every run, so a failing round can be
  // repeated. Adding or removing a draw changes all later rounds.
  std::mt19937 random(4229);
  const char* roundsText = std::getenv("QDB_MODEL_ROUNDS");
  // The environment variable sets the number of rounds. Text that is not a number becomes 0, and
  // then the loop checks nothing.
  const int rounds = roundsText ? std::atoi(roundsText) : 12;
  for (int round = 0; round < rounds; ++round) {
    // Between 0 and 8 rows are drawn, so empty tables occur as well.
    IntRows rows(std::uniform_int_distribution<int>(0, 8)(random));
    for (auto& row : rows) {
      for (int column = 0; column < 2; ++column) {
        const int value = std::uniform_int_distribution<int>(0, 3)(random);
        // A drawn 0 stands for null, so about a quarter of the cells are null; with only 1 to 3
        // left, shared keys and repeated values are frequent.
        row.push_back(value == 0 ? Cell{} : Cell{value});
      }
    }
    // Tables of earlier rounds still exist, so each round needs its own name.
    const std::string table = "G" + std::to_string(round);
    MakeTable(table, {"A", "B"}, rows);
    for (int minRows : {0, 1}) {
      SCOPED_TRACE("round " + std::to_string(round) + " having more than " + std::to_string(minRows));
      auto grouped = Grouped(table,
                             {Column("A"), Expression("COUNT(*)", "N"), Expression("COUNT(B)", "NB"),
                              Expression("SUM(B)", "S"), Expression("MIN(B)", "LO"), Expression("MAX(B)", "HI"),
                              Expression("SUM DISTINCT (B)", "SD")},
                             {"A"}, minRows ? "COUNT(*) > 1" : "");
      const std::vector<std::string> stored = Run(*grouped);
      // The groups are compared without regard to their order, which the model does not predict.
      EXPECT_EQ(std::multiset<std::string>(stored.begin(), stored.end()), GroupModel::Groups(rows, minRows));
    }
    // TOP n,m over ORDER BY A DESC: the A values of rows m to m+n-1 (nulls last).
    std::vector<std::string> keys;
    for (const auto& row : rows) keys.push_back(row[0] ? std::to_string(*row[0]) : "null");
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& x, const std::string& y) {
      // Nulls sort after every number, and two nulls count as equal, as a valid ordering requires.
      // This test must precede the conversion below, which throws on the text null.
      if (x == "null" || y == "null") return y == "null" && x != "null";
      return std::stoi(x) > std::stoi(y);
    });
    const int count = std::uniform_int_distribution<int>(0, 4)(random);
    const int first = std::uniform_int_distribution<int>(1, 4)(random);
    SCOPED_TRACE("TOP " + std::to_string(count) + "," + std::to_string(first));
    // The added B + 0 makes the list a computed one, so the child has to store its rows instead of
    // showing the table.
    auto ordered = SelectList(table, {Column("A"), Expression("B + 0", "C")});
    ordered->SetIndex("A", "A", "");
    TQDBAOSQLTopRowCount top(std::move(ordered));
    top.SetTopRowCount(first, count);
    std::vector<std::string> expected;
    // Both limits are needed: with first 2, count 3 and three keys, i runs over 1 and 2, and only
    // two keys are expected.
    for (int i = first - 1; i < first - 1 + count && i < static_cast<int>(keys.size()); ++i) expected.push_back(keys[i]);
    std::vector<std::string> got;
    // Only A is compared, because rows with equal A may come in either order and their second
    // column could differ.
    for (const std::string& row : Run(top)) got.push_back(row.substr(0, row.find('|')));
    EXPECT_EQ(got, expected);
  }
}

TEST_P(SingleInputOperatorsTest, Errors) {
  // Building the tree is enough to raise this error and the grouping ones below; none of them
  // needs Execute.
  EXPECT_QDB_ERROR(SelectList("T", {Column("Z")}), 10305, "Cannot find field Z - Native error: 10305");
  EXPECT_QDB_ERROR(Grouped("T", {Column("A")}, {"Z"}), 20245,
                   "Invalid field for 'GROUP BY.' Table name = '', FieldName = 'Z', i = 0, FieldExists = 0 - Native "
                   "error: 20245");
  EXPECT_QDB_ERROR(Grouped("T", {Column("B"), Expression("COUNT(*)", "N")}, {"A"}), 10342,
                   "Field is not included in GROUP BY list. Table name = '', Field name = 'B', FieldNo = 1, Found "
                   "field name = 'B' - Native error: 10342");
  // B + 1 is no aggregate and reads B, which is not a group field, so it has no single value per
  // group.
  EXPECT_QDB_ERROR(Grouped("T", {Expression("B + 1", "C")}, {"A"}), 20269,
                   "Expression (Name=\"C\", DisplayName=\"C\") cannot be used with GROUP BY. Possibly expression is "
                   "not aggregate, but it uses fields not included into group fields - Native error: 20269");

  auto root = SelectList("T", {Column("A"), Column("B")});
  // The argument counts from 0 but the message counts from 1 as ORDER BY does, so 2 is reported as
  // 3 and -1 as 0.
  EXPECT_QDB_ERROR(root->GetFieldNameByVisibleNumber(2), 20243,
                   "Invalid field number in ORDER BY clause: 3 - Native error: 20243");
  EXPECT_QDB_ERROR(root->GetFieldNameByVisibleNumber(-1), 20243,
                   "Invalid field number in ORDER BY clause: 0 - Native error: 20243");
  TQDBVariant value;
  // Field access reports the number as it was passed, counted from 0, and value and type lookups
  // have different error numbers.
  EXPECT_QDB_ERROR(root->GetFieldValue(value, 7, false, false), 10307,
                   "Invalid field number - FieldNo = 7, FieldCount = 2 - Native error: 10307");
  EXPECT_QDB_ERROR(root->GetFieldType(-1), 10376,
                   "Invalid field number - FieldNo = -1, FieldCount = 2 - Native error: 10376");
}

}  // namespace
}  // namespace qdb::test
