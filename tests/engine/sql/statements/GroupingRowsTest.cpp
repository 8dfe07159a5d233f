// Grouping reads its input's rows through the input table's cursor and their fields in
// place: groups over every kind of input (a table with or without a filter, a join, a
// set operation), null and text keys, keys stored with different bytes after the text,
// large objects, empty inputs, and integer sums kept as plain numbers up to the
// overflow that the exact addition raises.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

class GroupingRows : public SelectOnEveryDatabase {
protected:
  void SetUp() override {
    SelectOnEveryDatabase::SetUp();
    Run("CREATE TABLE g (k INTEGER, s VARCHAR(10), v INTEGER, x FLOAT, m MEMO);"
        "INSERT INTO g VALUES (1, 'a', 10, 1.5, 'm1'), (2, 'b', 20, 2.5, null), (1, 'a', 30, 1.5, 'm3'),"
        " (null, 'c', 40, null, 'm4'), (2, 'B', 50, 2.5, 'm5'), (null, null, null, null, null),"
        " (3, 'abcdef', 60, 3.5, 'm6');"
        // The longer text leaves bytes behind the shorter one in the stored row.
        "UPDATE g SET s = 'ab' WHERE s = 'abcdef';"
        "INSERT INTO g VALUES (4, 'ab', 70, 4.5, 'm7');"
        "CREATE TABLE h (k INTEGER, t VARCHAR(5));"
        "INSERT INTO h VALUES (1, 'h1'), (2, 'h2'), (2, 'h22')");
  }
  void TearDown() override {
    Run("DROP TABLE g; DROP TABLE h");
    SelectOnEveryDatabase::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Places, GroupingRows, ::testing::Values("MEMORY", "Book"));

TEST_P(GroupingRows, GroupsEveryInputByItsKeys) {
  ExpectRowsLiveAndNot({
      // Null keys form one group; plain, computed and aggregate columns of each group.
      {"SELECT k, COUNT(*), COUNT(v), SUM(v), MIN(v), MAX(v) FROM g GROUP BY k ORDER BY k",
       {"null|2|1|40|40|40", "1|2|2|40|10|30", "2|2|2|70|20|50", "3|1|1|60|60|60", "4|1|1|70|70|70"}},
      {"SELECT k * 10 AS kk, SUM(v) FROM g GROUP BY k ORDER BY kk",
       {"null|40", "10|40", "20|70", "30|60", "40|70"}},
      // Text keys compare case-sensitively; equal texts are one group whatever the
      // stored bytes after them.
      {"SELECT s, COUNT(*), SUM(v) FROM g WHERE s IN ('a', 'ab', 'c') GROUP BY s ORDER BY s",
       {"a|2|40", "ab|2|130", "c|1|40"}},
      {"SELECT COUNT(*) FROM g WHERE s = 'b' OR s = 'B' GROUP BY s", {"1", "1"}},
      {"SELECT k, s, COUNT(*) FROM g WHERE k IS NOT NULL GROUP BY k, s ORDER BY k, s",
       {"1|a|2", "2|b|1", "2|B|1", "3|ab|1", "4|ab|1"}},
      // A real key, and large objects counted and compared.
      {"SELECT x, COUNT(*) FROM g GROUP BY x ORDER BY x", {"null|2", "1,5|2", "2,5|2", "3,5|1", "4,5|1"}},
      {"SELECT k, COUNT(m) FROM g GROUP BY k ORDER BY k", {"null|1", "1|2", "2|1", "3|1", "4|1"}},
      // HAVING over a plain column and an aggregate.
      {"SELECT k, SUM(v) FROM g GROUP BY k HAVING k > 1 AND SUM(v) > 60 ORDER BY k", {"2|70", "4|70"}},
      // Inputs that are a join, a set operation and a filtered table.
      {"SELECT g.k, COUNT(*), SUM(g.v) FROM g JOIN h ON g.k = h.k GROUP BY g.k ORDER BY g.k",
       {"1|2|40", "2|4|140"}},
      {"SELECT u.k, COUNT(*) FROM (SELECT k FROM g UNION ALL SELECT k FROM h) u GROUP BY u.k ORDER BY u.k",
       {"null|2", "1|3", "2|4", "3|1", "4|1"}},
      {"SELECT k, SUM(v) FROM g WHERE v >= 30 GROUP BY k ORDER BY k", {"null|40", "1|30", "2|50", "3|60", "4|70"}},
      // One group of all rows.
      {"SELECT COUNT(*), SUM(v), SUM(k), MIN(s), MAX(s) FROM g", {"8|280|13|a|c"}},
      // An input without rows: no group, or the one row of all rows.
      {"SELECT k, COUNT(*) FROM g WHERE v > 1000 GROUP BY k", {}},
      {"SELECT COUNT(*), SUM(v), MIN(s) FROM g WHERE v > 1000", {"0|null|null"}},
  });
}

TEST_P(GroupingRows, IntegerSumsAreExactUpToTheirOverflow) {
  // Sums that reach the largest and the smallest 64-bit integer, and one beyond.
  Run("CREATE TABLE n (g INTEGER, a LARGEINT);"
      "INSERT INTO n VALUES (1, 4611686018427387904), (1, 4611686018427387903),"
      " (2, 4611686018427387904), (2, 4611686018427387904),"
      " (3, -4611686018427387904), (3, -4611686018427387904), (4, 5), (4, null), (4, -7)");
  ExpectRowsLiveAndNot({
      {"SELECT g, SUM(a), COUNT(a) FROM n WHERE g <> 2 GROUP BY g ORDER BY g",
       {"1|9223372036854775807|2", "3|-9223372036854775808|2", "4|-2|2"}},
  });
  for (const char* text : {"SELECT g, SUM(a) FROM n GROUP BY g", "SELECT SUM(a) FROM n WHERE g = 2"}) {
    for (bool live : {false, true})
      EXPECT_EQ(MessageOf<plat::EIntOverflow>([&] { Open(text, live); }), "Integer overflow") << text;
  }
  Run("DROP TABLE n");
}

}  // namespace
}  // namespace qdb::test
