// Joins and set operations over MEMORY tables: the edge cases of each join kind and set
// operation, the naming of equal columns, their errors, and a model check against
// nested loops over rows in vectors (fixed seeds; QDB_MODEL_ROUNDS asks for more).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>

#include "engine/sql/algebra/QDBAOJoin.h"
#include "engine/sql/algebra/QDBAOUnion.h"
#include "tests/engine/sql/algebra/OperatorTree.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

using RowBag = std::multiset<std::string>;

// Comparing bags ignores the order of rows but not how often each occurs: {"2", "2"} differs from
// {"2"}, and {"1", "2"} equals {"2", "1"}.
RowBag Bag(const std::vector<std::string>& Rows) { return {Rows.begin(), Rows.end()}; }

// A null is spelled as in the expected rows, so that rows of the model and rows read from a result
// can be compared as plain strings.
std::string Text(const Cell& Value) { return Value ? std::to_string(*Value) : "null"; }

// The cells 1, null and 3 give "1|null|3"; the bar stands only between cells, so callers joining
// two rows add one themselves.
std::string RowText(const std::vector<Cell>& Row) {
  std::string text;
  for (std::size_t i = 0; i < Row.size(); ++i) text += (i ? "|" : "") + Text(Row[i]);
  return text;
}

// The list keeps the order of Columns, and names are not checked here: the error tests pass
// unknown and repeated ones on purpose. An empty Table leaves the names unqualified.
TQDBFields KeyList(const std::string& Table, const std::vector<std::string>& Columns) {
  TQDBFields list;
  for (const std::string& column : Columns) {
    TQDBSelectListItem item;
    item.TableName = Table;
    item.FieldName = column;
    list.Append(item);
  }
  return list;
}

// Tests create their tables first, then build operators straight over scans of them. The helpers
// build a new operator for each call, so the same tables can serve many cases.
class JoinAndSetOperatorsTest : public OperatorTreeOnEveryDatabase {
protected:
  // SELECT * FROM Left <kind> JOIN Right ON the key pairs [AND Condition].
  std::vector<std::string> Join(const std::string& Left, const std::string& Right, TQDBJoinType Kind,
                                const std::vector<std::string>& Keys, const std::string& Condition = "") {
    // Both sides use the same key names. Without keys the lists are empty rather than null
    // pointers, which makes a plain join of every pair.
    const TQDBFields leftKeys = KeyList(Left, Keys);
    const TQDBFields rightKeys = KeyList(Right, Keys);
    // In an outer join the condition must take part in the matching. Applied as a filter
    // afterwards, it would also drop padded rows: for "L.V = 3 OR R.W = 20", the row 1|1|null|null
    // would fail it although a left join has to keep it. For an inner join both ways give the same
    // rows, so there the condition goes in as a filter.
    const bool outer = Kind == ajtLeftOuter || Kind == ajtRightOuter || Kind == ajtFullOuter;
    std::unique_ptr<TQDBExpression> on;
    if (!Condition.empty() && outer) on = ParseCondition(Condition);
    TQDBAOJoin join(Scan(Left), Scan(Right), Kind, false, &leftKeys, &rightKeys, std::move(on));
    if (!Condition.empty() && !outer) join.SetFilter(ParseCondition(Condition));
    // An empty choice of fields stands for SELECT *: the left table's columns followed by the
    // right one's.
    SetResultFields(join, {});
    return Run(join);
  }

  std::vector<std::string> SetOperation(const std::string& Left, const std::string& Right, TQDBUnionType Type,
                                        bool All) {
    // The operator is told whether to remove duplicates, the opposite of ALL, hence the negation.
    TQDBAOUnion operation(Scan(Left), Scan(Right), Type, nullptr, nullptr, false, !All, nullptr);
    return Run(operation);
  }
};

// Each test body runs once per value; the tests can ask for the current one with GetParam().
INSTANTIATE_TEST_SUITE_P(Databases, JoinAndSetOperatorsTest, ::testing::Values("MEMORY", "Book"));

// Key 2 occurs twice on both sides, so its run must give 2 x 2 = 4 pairs. Keys 1 and 3 exist only
// on the left and 4 only on the right, and each side has a null key, which must not match the
// other null. With "R.W = 30" in a full join, both left rows of the run find a partner, while the
// right row 2|20 finds none and is padded.
TEST_P(JoinAndSetOperatorsTest, EveryJoinKindOverRunsOfEqualKeys) {
  MakeTable("L", {"K", "V"}, {{1, 1}, {2, 2}, {2, 3}, {3, 4}, {{}, 5}});
  MakeTable("R", {"K", "W"}, {{2, 20}, {2, 30}, {4, 40}, {{}, 50}});
  MakeTable("E", {"K", "W"}, {});
  struct Case {
    const char* Name;
    // The left side is L in every case; only the right table changes, to E where an empty side is
    // wanted.
    std::string Right;
    TQDBJoinType Kind;
    std::vector<std::string> Keys;
    std::string Condition;
    std::vector<std::string> Expected;
  };
  const std::vector<std::string> k{"K"};
  const Case cases[] = {
      {"inner", "R", ajtInner, k, "", {"2|2|2|20", "2|2|2|30", "2|3|2|20", "2|3|2|30"}},
      {"left",
       "R",
       ajtLeftOuter,
       k,
       "",
       {"1|1|null|null", "2|2|2|20", "2|2|2|30", "2|3|2|20", "2|3|2|30", "3|4|null|null", "null|5|null|null"}},
      {"right",
       "R",
       ajtRightOuter,
       k,
       "",
       {"2|2|2|20", "2|2|2|30", "2|3|2|20", "2|3|2|30", "null|null|4|40", "null|null|null|50"}},
      {"full",
       "R",
       ajtFullOuter,
       k,
       "",
       {"1|1|null|null", "2|2|2|20", "2|2|2|30", "2|3|2|20", "2|3|2|30", "3|4|null|null", "null|5|null|null",
        "null|null|4|40", "null|null|null|50"}},
      // An ON condition beyond the keys: every pair of a run is tested, and a row is
      // padded only when none of its run held.
      {"left with condition",
       "R",
       ajtLeftOuter,
       k,
       "L.V = 3 OR R.W = 20",
       {"1|1|null|null", "2|2|2|20", "2|3|2|20", "2|3|2|30", "3|4|null|null", "null|5|null|null"}},
      {"right with condition", "R", ajtRightOuter, k, "L.V = 3",
       {"2|3|2|20", "2|3|2|30", "null|null|4|40", "null|null|null|50"}},
      {"full with condition",
       "R",
       ajtFullOuter,
       k,
       "R.W = 30",
       {"1|1|null|null", "2|2|2|30", "2|3|2|30", "3|4|null|null", "null|5|null|null", "null|null|2|20",
        "null|null|4|40", "null|null|null|50"}},
      {"inner without keys", "R", ajtInner, {}, "L.V > 4",
       {"null|5|2|20", "null|5|2|30", "null|5|4|40", "null|5|null|50"}},
      {"inner with empty side", "E", ajtInner, k, "", {}},
      {"left with empty side",
       "E",
       ajtLeftOuter,
       k,
       "",
       {"1|1|null|null", "2|2|null|null", "2|3|null|null", "3|4|null|null", "null|5|null|null"}},
      {"full with empty side",
       "E",
       ajtFullOuter,
       k,
       "",
       {"1|1|null|null", "2|2|null|null", "2|3|null|null", "3|4|null|null", "null|5|null|null"}},
      {"right with empty side", "E", ajtRightOuter, k, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The order of rows is left open, since the expected lists follow the order of the tables and
    // not one promised by the join.
    EXPECT_EQ(Bag(Join("L", c.Right, c.Kind, c.Keys, c.Condition)), Bag(c.Expected));
  }
}

// A column is counted without a list to collect its number in, so that an equality of
// two tables' columns becomes a join key (else the join crossed every pair of rows).
TEST_P(JoinAndSetOperatorsTest, AnEqualityOfTwoTablesColumnsBecomesAJoinKey) {
  // A and B each belong to one table, while C is in both, so an unqualified C cannot be resolved.
  MakeTable("L", {"A", "C"}, {{1, 1}});
  MakeTable("R", {"B", "C"}, {{1, 1}});
  std::unique_ptr<TQDBAOTable> left = Scan("L");
  std::unique_ptr<TQDBAOTable> right = Scan("R");
  // The result is a number of matching columns, 1 here even though the list argument is null.
  // Qualified with the other table's name, the same column counts 0.
  EXPECT_EQ(left->FieldExists("A", "", false, nullptr, false, false), 1);
  EXPECT_EQ(left->FieldExists("A", "R", false, nullptr, false, false), 0);
  std::vector<TQDBSelectListItem> keys1, keys2;
  // One equality is taken out, its left table's column going to keys1 and its right table's to
  // keys2, so the two names joined read "AB".
  EXPECT_EQ(ParseCondition("L.A = R.B")->ExtractJoinConditions(left.get(), right.get(), keys1, keys2), 1);
  ASSERT_EQ(keys1.size(), 1u);
  EXPECT_EQ(keys1[0].FieldName + keys2[0].FieldName, "AB");
  EXPECT_QDB_ERROR(ParseCondition("C = L.A")->ExtractJoinConditions(left.get(), right.get(), keys1, keys2), 10404,
                   "Ambiguous field reference to 'C' - Native error: 10404");
}

TEST_P(JoinAndSetOperatorsTest, CrossAndNaturalJoinsAndColumnNames) {
  MakeTable("A", {"ID", "X"}, {{1, 7}, {2, 8}});
  MakeTable("B", {"ID"}, {{2}, {3}});
  // Empty lists with the natural flag off mean no keys at all: 2 x 2 rows give 4 pairs.
  TQDBFields none;
  TQDBAOJoin cross(Scan("A"), Scan("B"), ajtInner, false, &none, &none, nullptr);
  SetResultFields(cross, {});
  EXPECT_EQ(Bag(Run(cross)), Bag({"1|7|2", "1|7|3", "2|8|2", "2|8|3"}));

  // With the natural flag on and no lists, the columns of equal name become the keys, here ID, and
  // only ID 2 is on both sides.
  TQDBAOJoin natural(Scan("A"), Scan("B"), ajtInner, true, nullptr, nullptr, nullptr);
  SetResultFields(natural, {});
  EXPECT_EQ(Run(natural), (std::vector<std::string>{"2|8|2"}));
  std::vector<std::string> names;
  for (const TQDBFieldLink& column : natural.FieldLinks()) names.push_back(column.FieldName);
  // The right ID is not merged into the left one. It stays as a column of its own and gets a
  // number, which is why the row above reads 2|8|2.
  EXPECT_EQ(names, (std::vector<std::string>{"ID", "X", "ID_1"}));
}

TEST_P(JoinAndSetOperatorsTest, AnAutoIncrementColumnStoresItsNullsAsNulls) {
  MakeTable("L", {"K"}, {{1}, {2}});
  auto right = NewTable("R");
  right->FieldDefs().Add("ID", plat::ftAutoInc, 0, false);
  right->FieldDefs().Add("K", plat::ftInteger, 0, false);
  right->CreateTable();
  right->Open();
  right->Insert();
  // Only K is set; ID is left to the auto-increment, whose first value 1 shows up in the middle of
  // "1|1|1".
  right->Fields()[1]->SetAsInteger(1);
  right->Post();
  // The object that wrote the row is released before the join scans the table.
  right.reset();
  // The padded row keeps a null where the result table would otherwise draw a value.
  EXPECT_EQ(Bag(Join("L", "R", ajtLeftOuter, {"K"})), Bag({"1|1|1", "2|null|null"}));
}

TEST_P(JoinAndSetOperatorsTest, ATextKeyMeetsANumberKeyByValue) {
  // Ordered as text, '10' comes before '9'; as numbers, 9 before 10: merging the two
  // orders would miss the matches.
  auto text = NewTable("S");
  text->FieldDefs().Add("T", plat::ftString, 5, false);
  text->CreateTable();
  text->Open();
  for (const char* value : {"9", "10", "11"}) {
    text->Insert();
    text->Fields()[0]->SetAsString(value);
    text->Post();
  }
  text.reset();
  // 9 and 10 have partners, while 12 here and '11' in the text table have none. The full join pads
  // both, so a missed match would show as two padded rows instead of one pair.
  MakeTable("N", {"V"}, {{9}, {10}, {12}});
  const TQDBFields left = KeyList("S", {"T"});
  const TQDBFields right = KeyList("N", {"V"});
  TQDBAOJoin join(Scan("S"), Scan("N"), ajtFullOuter, false, &left, &right, nullptr);
  SetResultFields(join, {});
  EXPECT_EQ(Bag(Run(join)), Bag({"9|9", "10|10", "11|null", "null|12"}));
}

TEST_P(JoinAndSetOperatorsTest, UnionAllKeepsLargeObjectColumnsThatComparingOperationsLeaveOut) {
  for (const char* name : {"L", "R"}) {
    auto table = NewTable(name);
    table->FieldDefs().Add("A", plat::ftInteger, 0, false);
    table->FieldDefs().Add("M", plat::ftBlob, 0, false);
    table->CreateTable();
    table->Open();
    table->Insert();
    table->Fields()[0]->SetAsInteger(1);
    // The two memos differ while A is 1 in both tables, so the rows are equal only if M is left
    // out.
    table->Fields()[1]->SetAsString(std::string("memo of ") + name);
    table->Post();
  }
  // Nothing has to be compared without duplicate removal, so M can stay and both rows come out
  // whole.
  TQDBAOUnion all(Scan("L"), Scan("R"), autUnion, nullptr, nullptr, false, false, nullptr);
  EXPECT_EQ(Bag(Run(all)), Bag({"1|memo of L", "1|memo of R"}));
  TQDBAOUnion distinct(Scan("L"), Scan("R"), autUnion, nullptr, nullptr, false, true, nullptr);
  EXPECT_EQ(Run(distinct), (std::vector<std::string>{"1"}));
  // INTERSECT compares rows even when duplicates are kept, so M is dropped here although the
  // distinct flag is off.
  TQDBAOUnion intersect(Scan("L"), Scan("R"), autIntersect, nullptr, nullptr, false, false, nullptr);
  EXPECT_EQ(Run(intersect), (std::vector<std::string>{"1"}));
}

// The constructor itself checks the key lists, so the errors come up without running the join. The
// lists are checked for equal length, for fields that exist, and for pairs that lie in different
// tables.
TEST_P(JoinAndSetOperatorsTest, JoinErrors) {
  MakeTable("A", {"ID"}, {});
  MakeTable("B", {"ID"}, {});
  const TQDBFields one = KeyList("A", {"ID"});
  const TQDBFields two = KeyList("B", {"ID", "ID"});
  const TQDBFields missing = KeyList("B", {"Z"});
  const TQDBFields sameSide = KeyList("A", {"ID"});
  EXPECT_QDB_ERROR(TQDBAOJoin(Scan("A"), Scan("B"), ajtInner, false, &one, &two, nullptr), 10330,
                   "Error - different list lengths. L1 = 1, L2 = 2 - Native error: 10330");
  EXPECT_QDB_ERROR(TQDBAOJoin(Scan("A"), Scan("B"), ajtInner, false, &one, &missing, nullptr), 10332,
                   "Invalid field for join operation. Table name = 'B', FieldName = 'Z', i = 0, FieldExists = 0 - "
                   "Native error: 10332");
  // The same unknown field as before, now in the first list: the text is the same and only the
  // number tells the lists apart, 10331 for the first and 10332 for the second.
  EXPECT_QDB_ERROR(TQDBAOJoin(Scan("A"), Scan("B"), ajtInner, false, &missing, &one, nullptr), 10331,
                   "Invalid field for join operation. Table name = 'B', FieldName = 'Z', i = 0, FieldExists = 0 - "
                   "Native error: 10331");
  // The second list names A.ID again instead of a column of B, so both keys resolve to column 0 of
  // the same table.
  EXPECT_QDB_ERROR(TQDBAOJoin(Scan("A"), Scan("B"), ajtInner, false, &one, &sameSide, nullptr), 10334,
                   "Both join fields are from the same table. Field1 = 'ID', Field2 = 'ID', No1 = 0, No2 = 0. - "
                   "Native error: 10334");
}

// Unlike join keys, nulls count as equal here: the null of L is found in R by INTERSECT, and UNION
// without ALL keeps a single one.
TEST_P(JoinAndSetOperatorsTest, SetOperations) {
  MakeTable("L", {"A"}, {{1}, {2}, {2}, {3}, {{}}});
  MakeTable("R", {"A"}, {{2}, {3}, {4}, {{}}});
  MakeTable("R2", {"A"}, {{2}});
  MakeTable("E", {"A"}, {});
  struct Case {
    std::string Right;
    TQDBUnionType Type;
    bool All;
    std::vector<std::string> Expected;
  };
  // With ALL, each left row is judged by whether R holds an equal row, not by how many. One 2 in R
  // lets both 2s of L through INTERSECT ALL, and the one 2 in R2 removes both through EXCEPT ALL.
  // Against the empty table, EXCEPT ALL returns L with its repeated 2.
  const Case cases[] = {
      {"R", autUnion, true, {"1", "2", "2", "3", "null", "2", "3", "4", "null"}},
      {"R", autUnion, false, {"1", "2", "3", "4", "null"}},
      {"R", autIntersect, false, {"2", "3", "null"}},
      {"R", autIntersect, true, {"2", "2", "3", "null"}},
      {"R2", autExcept, false, {"1", "3", "null"}},
      {"R2", autExcept, true, {"1", "3", "null"}},
      {"E", autIntersect, false, {}},
      {"E", autExcept, true, {"1", "2", "2", "3", "null"}},
      {"E", autUnion, false, {"1", "2", "3", "null"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Right + " " + std::to_string(c.Type) + (c.All ? " ALL" : ""));
    EXPECT_EQ(Bag(SetOperation("L", c.Right, c.Type, c.All)), Bag(c.Expected));
  }
}

// Enough rows that the arrays keeping the seen rows outgrow the heap's small blocks
// and take large ones, which a set before may have left with its own rows.
TEST_P(JoinAndSetOperatorsTest, AUnionOfManyRowsKeepsEachRowOnce) {
  // Where the rows lie does not matter here, and a database file takes minutes to fill.
  if (GetParam() != std::string("MEMORY")) GTEST_SKIP();
  IntRows left, right;
  for (int i = 0; i < 18000; ++i) {
    // Values 0 to 11999, of which 0 to 5999 occur twice.
    left.push_back({i % 12000});
    // Values 9000 to 26999, so 9000 to 11999 are also on the left. Together the sides cover 0 to
    // 26999 without a gap.
    right.push_back({9000 + i});
  }
  // Two nulls on the same side must melt into one row of the distinct union.
  right.push_back({{}});
  right.push_back({{}});
  MakeTable("L", {"A"}, left);
  MakeTable("R", {"A"}, right);
  // The second round repeats the work after the first has released its memory, so leftovers in
  // reused blocks would show as lost or extra rows.
  for (int run = 0; run < 2; ++run) {
    const std::vector<std::string> rows = SetOperation("L", "R", autUnion, false);
    std::vector<std::string> expected{"null"};
    for (int i = 0; i < 27000; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(Bag(rows), Bag(expected));
    // UNION ALL drops nothing: 18000 left rows, 18000 right rows and the two nulls.
    EXPECT_EQ(SetOperation("L", "R", autUnion, true).size(), 36002u);
  }
}

TEST_P(JoinAndSetOperatorsTest, SetOperationPairsAndErrors) {
  MakeTable("L", {"A", "B"}, {{1, 2}});
  MakeTable("R", {"B"}, {{5}});
  // By position, the extra left column is left out; CORRESPONDING pairs by name.
  TQDBAOUnion byPosition(Scan("L"), Scan("R"), autUnion, nullptr, nullptr, false, false, nullptr);
  EXPECT_EQ(Bag(Run(byPosition)), Bag({"1", "5"}));
  // B is the only name both tables share, so the value 2 of L.B is taken instead of the 1 of L.A.
  TQDBAOUnion corresponding(Scan("L"), Scan("R"), autUnion, nullptr, nullptr, true, false, nullptr);
  EXPECT_EQ(Bag(Run(corresponding)), Bag({"2", "5"}));
  // Over children whose select lists chose their fields.
  auto left = Scan("L");
  SetResultFields(*left, {Column("B")});
  auto right = Scan("R");
  // The right column now has another name, yet it still pairs with the left B, because this union
  // goes by position within the chosen fields.
  SetResultFields(*right, {Column("B", "Other")});
  TQDBAOUnion projected(std::move(left), std::move(right), autUnion, nullptr, nullptr, false, true, nullptr);
  EXPECT_EQ(Bag(Run(projected)), Bag({"2", "5"}));
  // An empty list is not the same as a null pointer: the null above means all shared names, while
  // a list without entries is refused.
  const TQDBFields empty;
  EXPECT_QDB_ERROR(TQDBAOUnion(Scan("L"), Scan("R"), autUnion, nullptr, nullptr, true, false, &empty), 10337,
                   "Empty field list, item count = 0 - Native error: 10337");
  // A exists in L but not in R, so it cannot be paired. The message is the same as for the empty
  // list; the number differs.
  const TQDBFields unknown = KeyList("", {"A"});
  EXPECT_QDB_ERROR(TQDBAOUnion(Scan("L"), Scan("R"), autUnion, nullptr, nullptr, true, false, &unknown), 10339,
                   "Empty field list, item count = 0 - Native error: 10339");

  // A text column against a number is refused where rows are compared, kept by UNION
  // ALL.
  auto text = NewTable("S");
  text->FieldDefs().Add("T", plat::ftString, 5, false);
  text->CreateTable();
  text->Open();
  text->Insert();
  text->Fields()[0]->SetAsString("9");
  text->Post();
  text.reset();
  // V is an integer column, so pairing it with the text column T gives two types that cannot be
  // compared.
  MakeTable("N", {"V"}, {{10}});
  EXPECT_QDB_ERROR(TQDBAOUnion(Scan("S"), Scan("N"), autIntersect, nullptr, nullptr, false, true, nullptr), 10335,
                   "Cannot compare values for fields: T, V. Error: a text and a value of another type - Native error: "
                   "10335");
  TQDBAOUnion all(Scan("S"), Scan("N"), autUnion, nullptr, nullptr, false, false, nullptr);
  EXPECT_EQ(Bag(Run(all)), Bag({"9", "10"}));
}

// Nested loops over rows in vectors: what every join kind and set operation must store.
struct Model {
  // A null key matches nothing, not even another null. With Keys 0 the loop does not run and every
  // pair matches, as in a cross join.
  static bool KeysMatch(const std::vector<Cell>& L, const std::vector<Cell>& R, std::size_t Keys) {
    for (std::size_t i = 0; i < Keys; ++i) {
      if (!L[i] || !R[i] || *L[i] != *R[i]) return false;
    }
    return true;
  }
  // The ON condition beyond the keys: V < W (false with a null).
  static bool Condition(const std::vector<Cell>& L, const std::vector<Cell>& R, bool Used) {
    // V and W are the last columns of their rows, hence back(). The null checks come first, since
    // the cells are dereferenced after them.
    return !Used || (L.back() && R.back() && *L.back() < *R.back());
  }
  // The first pass writes the pairs and pads left rows without a partner; the second pads the
  // right rows that no left row paired with. A pair counts as matched only if both the keys and
  // the condition hold, so a row whose keys match but whose condition fails everywhere is still
  // padded.
  static RowBag Join(const IntRows& Left, const IntRows& Right, TQDBJoinType Kind, std::size_t Keys, bool Condition) {
    RowBag rows;
    // The padding is as wide as the other rows of its side, and its cells start as nulls. An empty
    // side has no row to measure, so 3 is used, the column count of the tables in the join model
    // tests.
    const std::vector<Cell> nullLeft(Left.empty() ? 3 : Left[0].size()), nullRight(Right.empty() ? 3 : Right[0].size());
    std::vector<bool> rightMatched(Right.size(), false);
    for (const std::vector<Cell>& l : Left) {
      bool matched = false;
      for (std::size_t j = 0; j < Right.size(); ++j) {
        // The bool parameter hides the function of the same name, so the call needs the Model::
        // prefix.
        if (!KeysMatch(l, Right[j], Keys) || !Model::Condition(l, Right[j], Condition)) continue;
        matched = true;
        // Remembered over all left rows, because a right row may find its partner at any of them.
        rightMatched[j] = true;
        rows.insert(RowText(l) + "|" + RowText(Right[j]));
      }
      if (!matched && (Kind == ajtLeftOuter || Kind == ajtFullOuter)) rows.insert(RowText(l) + "|" + RowText(nullRight));
    }
    for (std::size_t j = 0; j < Right.size(); ++j) {
      if (!rightMatched[j] && (Kind == ajtRightOuter || Kind == ajtFullOuter))
        rows.insert(RowText(nullLeft) + "|" + RowText(Right[j]));
    }
    return rows;
  }
  // Rows are compared as texts, which makes two nulls equal, as the set operations require. Left
  // rows are tested one by one for presence on the right, so with ALL their repeats stay or go
  // together.
  static RowBag SetOperation(const IntRows& Left, const IntRows& Right, TQDBUnionType Type, bool All) {
    std::vector<std::string> left, right, result;
    for (const auto& row : Left) left.push_back(RowText(row));
    for (const auto& row : Right) right.push_back(RowText(row));
    const auto inRight = [&](const std::string& row) { return std::count(right.begin(), right.end(), row) > 0; };
    if (Type == autUnion) {
      result = left;
      result.insert(result.end(), right.begin(), right.end());
    } else {
      for (const std::string& row : left) {
        // INTERSECT keeps rows that are on the right and EXCEPT those that are not: the comparison
        // is true for present rows with the first type and for absent rows with the second.
        if (inRight(row) == (Type == autIntersect)) result.push_back(row);
      }
    }
    if (!All) {
      // Going through a set leaves one of each row; the order it brings is lost again in the bag.
      std::set<std::string> once(result.begin(), result.end());
      result.assign(once.begin(), once.end());
    }
    return Bag(result);
  }
};

// Up to 5 rows, so empty tables occur too. Cells are 1 to 3 or null, a range small enough that
// equal keys, repeated rows and nulls come up often.
IntRows RandomRows(std::mt19937& Random, std::size_t Columns) {
  IntRows rows(std::uniform_int_distribution<int>(0, 5)(Random));
  for (auto& row : rows) {
    for (std::size_t i = 0; i < Columns; ++i) {
      const int value = std::uniform_int_distribution<int>(0, 3)(Random);
      row.push_back(value == 0 ? Cell{} : Cell{value});
    }
  }
  return rows;
}

int ModelRounds() {
  const char* rounds = std::getenv("QDB_MODEL_ROUNDS");
  // Without the variable there are 12 rounds. Text that does not start with a number reads as 0,
  // and then the loops do not run.
  return rounds ? std::atoi(rounds) : 12;
}

TEST_P(JoinAndSetOperatorsTest, JoinsMatchTheModel) {
  // The fixed seed repeats the same rows from run to run, so a round named in a failure can be
  // reproduced. Changing the order or number of draws changes all later rounds.
  std::mt19937 random(29);
  const TQDBJoinType kinds[] = {ajtInner, ajtLeftOuter, ajtRightOuter, ajtFullOuter};
  const std::vector<std::string> keyNames{"K1", "K2"};
  for (int round = 0; round < ModelRounds(); ++round) {
    const IntRows left = RandomRows(random, 3);
    const IntRows right = RandomRows(random, 3);
    // The round number is part of the name, so no round creates a table over one made by an
    // earlier round.
    const std::string l = "L" + std::to_string(round), r = "R" + std::to_string(round);
    MakeTable(l, {"K1", "K2", "V"}, left);
    MakeTable(r, {"K1", "K2", "W"}, right);
    for (TQDBJoinType kind : kinds) {
      // No keys, K1 alone, then K1 and K2: with four kinds, and with or without the condition,
      // that is 4 x 3 x 2 = 24 joins per round.
      for (std::size_t keys = 0; keys <= 2; ++keys) {
        for (bool condition : {false, true}) {
          SCOPED_TRACE("round " + std::to_string(round) + " kind " + std::to_string(kind) + " keys " +
                       std::to_string(keys) + (condition ? " with condition" : ""));
          const std::vector<std::string> names(keyNames.begin(), keyNames.begin() + static_cast<long>(keys));
          // The condition names the round's own tables, such as "L0.V < R0.W", and must stay the
          // same test as Model::Condition.
          const std::vector<std::string> rows = Join(l, r, kind, names, condition ? l + ".V < " + r + ".W" : "");
          // A join without keys and without a condition of its own pairs every row.
          EXPECT_EQ(Bag(rows), Model::Join(left, right, kind, keys, condition));
        }
      }
    }
  }
}

// Outer joins whose outer side mostly finds no partner: a long stretch of unmatched
// keys on one side, short runs of equal keys (one of them repeated on both sides) on
// the other. Every outer row comes out once, padded or paired, as in the model.
TEST_P(JoinAndSetOperatorsTest, OuterRowsWithoutPartnersMatchTheModel) {
  IntRows many, few;
  // K1 runs from 0 to 39 with nulls at 4, 13, 22 and 31; K2 alternates between 0 and 1, and V
  // equals i.
  for (int i = 0; i < 40; ++i) many.push_back({i % 9 == 4 ? Cell{} : Cell{i}, Cell{i % 2}, Cell{i}});
  few = {{Cell{7}, Cell{1}, Cell{5}},  {Cell{7}, Cell{1}, Cell{9}}, {Cell{7}, Cell{0}, Cell{8}},
         {Cell{20}, Cell{0}, Cell{1}}, {Cell{}, Cell{0}, Cell{3}},  {Cell{55}, Cell{1}, Cell{50}}};
  // A second row with keys 7 and 1, added at the end and so out of key order. On both keys it
  // makes a run of 2 x 2 = 4 pairs with FEW, of which V < W leaves two: 7 < 9 and 6 < 9.
  many.push_back({Cell{7}, Cell{1}, Cell{6}});
  MakeTable("MANY", {"K1", "K2", "V"}, many);
  MakeTable("FEW", {"K1", "K2", "W"}, few);
  // The same rows again with the last column's name swapped, so that the long side can stand on
  // the right as W and the short one on the left as V.
  MakeTable("MANYR", {"K1", "K2", "W"}, many);
  MakeTable("FEWL", {"K1", "K2", "V"}, few);
  const std::vector<std::string> keyNames{"K1", "K2"};
  for (std::size_t keys = 1; keys <= 2; ++keys) {
    const std::vector<std::string> names(keyNames.begin(), keyNames.begin() + static_cast<long>(keys));
    for (bool condition : {false, true}) {
      SCOPED_TRACE("keys " + std::to_string(keys) + (condition ? " with condition" : ""));
      EXPECT_EQ(Bag(Join("MANY", "FEW", ajtLeftOuter, names, condition ? "MANY.V < FEW.W" : "")),
                Model::Join(many, few, ajtLeftOuter, keys, condition));
      // The mirror of the join above: the long side is again the one whose rows must all come out,
      // now as the right table.
      EXPECT_EQ(Bag(Join("FEWL", "MANYR", ajtRightOuter, names, condition ? "FEWL.V < MANYR.W" : "")),
                Model::Join(few, many, ajtRightOuter, keys, condition));
      EXPECT_EQ(Bag(Join("MANY", "FEW", ajtFullOuter, names, condition ? "MANY.V < FEW.W" : "")),
                Model::Join(many, few, ajtFullOuter, keys, condition));
    }
  }
}

TEST_P(JoinAndSetOperatorsTest, SetOperationsMatchTheModel) {
  std::mt19937 random(2929);
  for (int round = 0; round < ModelRounds(); ++round) {
    // Two columns with four possible contents each allow only 16 different rows, so the sides
    // often share some.
    const IntRows left = RandomRows(random, 2);
    const IntRows right = RandomRows(random, 2);
    const std::string l = "L" + std::to_string(round), r = "R" + std::to_string(round);
    MakeTable(l, {"A", "B"}, left);
    MakeTable(r, {"A", "B"}, right);
    for (TQDBUnionType type : {autUnion, autIntersect, autExcept}) {
      for (bool all : {false, true}) {
        SCOPED_TRACE("round " + std::to_string(round) + " type " + std::to_string(type) + (all ? " ALL" : ""));
        // Both sides are turned into bags, so the check covers which rows come out and how often,
        // not their order.
        EXPECT_EQ(Bag(SetOperation(l, r, type, all)), Model::SetOperation(left, right, type, all));
      }
    }
  }
}

}  // namespace
}  // namespace qdb::test
