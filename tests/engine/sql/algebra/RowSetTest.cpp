// The row set that keeps repeats out of DISTINCT and set-operation results: rows are
// repeats exactly when their values compare equal, whatever their hashes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/algebra/RowSet.h"
#include "platform/text/CodePage.h"

namespace qdb::test {
namespace {

using TValueSetter = std::function<void(TQDBVariant&)>;

// Each of these helpers returns a setter holding its own copy of the value, so a row can be
// described first and its variants filled later by Row.
TValueSetter Int(std::int32_t Value) {
  return [=](TQDBVariant& v) { v.SetAsInteger(Value); };
}
TValueSetter Large(std::int64_t Value) {
  return [=](TQDBVariant& v) { v.SetAsInt64(Value); };
}
TValueSetter Real(double Value) {
  return [=](TQDBVariant& v) { v.SetAsDouble(Value); };
}
TValueSetter Text(const std::u16string& Value) {
  return [=](TQDBVariant& v) { v.SetAsAnsiString(plat::CodePage::Engine().ToAnsi(Value)); };
}
TValueSetter Wide(const std::u16string& Value) {
  return [=](TQDBVariant& v) { v.SetAsWideString(Value); };
}
TValueSetter Date(std::int32_t Value) {
  return [=](TQDBVariant& v) { v.SetAsQDBDate(Value); };
}
TValueSetter Null() {
  return [](TQDBVariant& v) { v.SetNull(); };
}

// Every cell starts as a default variant and takes its type from its setter, so one column can
// hold an integer in one row and a double in the next.
std::vector<TQDBVariant> Row(const std::vector<TValueSetter>& Values) {
  std::vector<TQDBVariant> row(Values.size());
  for (std::size_t i = 0; i < Values.size(); ++i) Values[i](row[i]);
  return row;
}

// Each case starts from an empty set, inserts First and then asks about Second. The order matters:
// Contains has to come before the second Insert, which would itself make the row present.
TEST(RowSetTest, RowsAreRepeatsExactlyWhenTheirValuesCompareEqual) {
  // The LARGEINT pair guards exactness: 2^53 + 1 has no double of its own, so comparing through
  // double would merge two different rows.
  const struct {
    const char* Label;
    std::vector<TValueSetter> First;
    std::vector<TValueSetter> Second;
    bool CaseInsensitive;
    bool Repeat;
  } cases[] = {
      {"1 and 1.0", {Int(1)}, {Real(1.0)}, false, true},
      {"1 and 1 as LARGEINT", {Int(1)}, {Large(1)}, false, true},
      {"0 and -0.0", {Real(0.0)}, {Real(-0.0)}, false, true},
      {"1 and 1.5", {Int(1)}, {Real(1.5)}, false, false},
      {"2^53 + 1 and 2^53", {Large((std::int64_t{1} << 53) + 1)}, {Large(std::int64_t{1} << 53)}, false, false},
      {"a and A", {Text(u"a")}, {Text(u"A")}, false, false},
      {"a and A ignoring case", {Text(u"a")}, {Text(u"A")}, true, true},
      {"ёж and ЁЖ ignoring case", {Text(u"ёж")}, {Text(u"ЁЖ")}, true, true},
      {"ёж and еж ignoring case", {Text(u"ёж")}, {Text(u"еж")}, true, false},
      {"ANSI and wide text", {Text(u"Борщ")}, {Wide(u"Борщ")}, false, true},
      {"two nulls", {Null(), Int(1)}, {Null(), Int(1)}, false, true},
      {"null and 0", {Null()}, {Int(0)}, false, false},
      {"nulls, then other values", {Null(), Int(1)}, {Null(), Int(2)}, false, false},
      {"dates", {Date(700000)}, {Date(700000)}, false, true},
      {"other dates", {Date(700000)}, {Date(700001)}, false, false},
  };
  for (const auto& c : cases) {
    TQDBRowSet rows(c.CaseInsensitive);
    EXPECT_TRUE(rows.Insert(Row(c.First))) << c.Label;
    EXPECT_EQ(rows.Contains(Row(c.Second)), c.Repeat) << c.Label;
    EXPECT_EQ(rows.Insert(Row(c.Second)), !c.Repeat) << c.Label;
    // First must still be a repeat after Second was tried. For 1 and 1.5 the set now holds two
    // rows, for 1 and 1.0 still one.
    EXPECT_FALSE(rows.Insert(Row(c.First))) << c.Label;
  }
}

TEST(RowSetTest, ManyRowsAreFoundAgain) {
  TQDBRowSet rows;
  // The pair (i % 2500, i / 2500) is different for each i: 1 gives (1, 0) and 2501 gives (1, 1),
  // so no insert may be refused.
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(rows.Insert(Row({Int(i % 2500), Int(i / 2500)})));
  // The lookup uses doubles and 64-bit integers for values stored as 32-bit ones, so equal numbers
  // of different types must be found among many rows too.
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(rows.Contains(Row({Real(i % 2500), Large(i / 2500)})));
  // The first column ends at 2499, so 2500 is the nearest value that was not stored.
  EXPECT_FALSE(rows.Contains(Row({Int(2500), Int(0)})));
}

// A value of another kind than its column's (text against numbers) is compared with
// every row, so the comparison's own answer and errors stand.
TEST(RowSetTest, AValueOfAnotherKindIsComparedRowByRow) {
  TQDBRowSet rows;
  ASSERT_TRUE(rows.Insert(Row({Date(700000)})));
  ASSERT_TRUE(rows.Insert(Row({Date(700001)})));
  // Comparing a date with the text x raises, and the set has to pass that error on rather than
  // answer that the row is absent.
  EXPECT_THROW(rows.Contains(Row({Text(u"x")})), EQDBException);
  // The set still works after the error: the stored second date is recognised as a repeat.
  EXPECT_FALSE(rows.Insert(Row({Date(700001)})));
}

}  // namespace
}  // namespace qdb::test
