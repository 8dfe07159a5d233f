// Text to tree: each construct of the grammar with its node, flags, literal types and
// three-valued logic, printed compactly (TreeText.h).

#include <gtest/gtest.h>

#include "engine/sql/lexer/QDBSQLParams.h"
#include "tests/engine/sql/expressions/ParseText.h"

namespace qdb::test {
namespace {

// Parses short texts and compares the printed tree with an expected string, so a change in node
// shape, flags or literal type shows as a text difference. Conditions go through ConditionTree,
// which parses a filter, and values through ValueTree, which parses over a lexer. Both parse
// without a cursor, so the column names need no table. Each case builds its own expression and
// depends on no other case.
struct TreeCase {
  const char* Text;
  // Written as the node's name, its marks after a slash, then its children in parentheses: "=/3(a,
  // i32:1)" is an equality with mark 3 over column a and a 32-bit literal.
  const char* Tree;
};

// Conditions and values have a fixture each because an instantiation feeds its list to every
// TEST_P of its suite.
class ConditionGrammar : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ConditionGrammar, BuildsItsTree) { EXPECT_EQ(ConditionTree(GetParam().Text), GetParam().Tree); }

// AND takes all its terms into one node, even parenthesised ones, while a OR b OR c nests to the
// left. LIKE becomes a partial equality, mark p, only when its one wildcard is a final percent
// sign: 'abc%' turns into 'abc', but 'a_c%' or an ESCAPE clause keeps the LIKE node. Mark 3 is
// missing where a string literal or NULL meets a column. Name = NULL stays a comparison and is not
// turned into ISNULL.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ConditionGrammar,
    ::testing::Values(
        TreeCase{"a = 1", "=/3(a, i32:1)"},
        TreeCase{"a OR b OR c", "OR/c(OR/c(a, b), c)"},
        TreeCase{"a AND b AND c", "AND/c(a, b, c)"},
        TreeCase{"a = 1 AND (b = 2 AND c = 3)", "AND/c(=/3(a, i32:1), =/3(b, i32:2), =/3(c, i32:3))"},
        TreeCase{"a = 1 OR (b = 2 AND c = 3)", "OR/c(=/3(a, i32:1), AND/c(=/3(b, i32:2), =/3(c, i32:3)))"},
        TreeCase{"NOT a", "NOT/c(a)"},
        TreeCase{"x IS TRUE", "x"},
        TreeCase{"x IS NOT TRUE", "NOT/c(x)"},
        TreeCase{"x IS FALSE", "NOT/c(x)"},
        TreeCase{"x IS NOT FALSE", "x"},
        TreeCase{"x IS UNKNOWN", "ISNULL/c(x)"},
        TreeCase{"x IS NOT UNKNOWN", "ISNOTNULL/c(x)"},
        TreeCase{"x IS NULL", "ISNULL/c(x)"},
        TreeCase{"x IS NOT NULL", "ISNOTNULL/c(x)"},
        TreeCase{"TRUE", "bool:T"},
        TreeCase{"FALSE", "bool:F"},
        TreeCase{"Name = NULL", "=(Name, null:i32)"},
        TreeCase{"Name = 'abc'", "=(Name, str:'abc')"},
        TreeCase{"'a' = 'b'", "=/3(str:'a', str:'b')"},
        TreeCase{"'a' = b", "=(str:'a', b)"},
        TreeCase{"1 = 2", "=/3(i32:1, i32:2)"},
        TreeCase{"a <> 1", "<>/3(a, i32:1)"},
        TreeCase{"a < 1", "</3(a, i32:1)"},
        TreeCase{"a > 1", ">/3(a, i32:1)"},
        TreeCase{"a <= 1", "<=/3(a, i32:1)"},
        TreeCase{"a >= 1", ">=/3(a, i32:1)"},
        TreeCase{"a BETWEEN 1 AND 2", "BETWEEN/c(a, i32:1, i32:2)"},
        TreeCase{"a NOT BETWEEN 1 AND 2", "NOTBETWEEN/c(a, i32:1, i32:2)"},
        TreeCase{"x IN (1, 2, 3)", "IN/c(x, i32:1, i32:2, i32:3)"},
        TreeCase{"x IN (1 2 3)", "IN/c(x, i32:1, i32:2, i32:3)"},
        TreeCase{"x NOT IN ('a')", "NOTIN/c(x, str:'a')"},
        TreeCase{"Name LIKE 'abc%'", "=/p(Name, str:'abc')"},
        TreeCase{"Name NOT LIKE 'abc%'", "<>/p(Name, str:'abc')"},
        TreeCase{"Name LIKE '%abc'", "LIKE(Name, str:'%abc')"},
        TreeCase{"Name LIKE 'a%c'", "LIKE(Name, str:'a%c')"},
        TreeCase{"Name LIKE 'a_c%'", "LIKE(Name, str:'a_c%')"},
        TreeCase{"Name LIKE 'abc%' ESCAPE '\\'", "LIKE/e\\(Name, str:'abc%')"},
        TreeCase{"Name NOT LIKE 'a%c'", "NOTLIKE(Name, str:'a%c')"},
        TreeCase{"(a = 1)", "=/3(a, i32:1)"},
        TreeCase{"((a = 1))", "=/3(a, i32:1)"},
        TreeCase{"(a) = 1", "=/3(a, i32:1)"},
        TreeCase{"Flag", "Flag"},
        TreeCase{"UPPER(Name) = 'AB'", "=(UPPER/c(Name), str:'AB')"},
        TreeCase{"[Date] = 1", "=/3(Date, i32:1)"},
        TreeCase{"t.[Date] = 1", "=/3(t.Date, i32:1)"},
        TreeCase{"a = \"x\"", "=(a, str:'x')"}));

// A plain TEST, since the parameterised one passes only the text and leaves both flags false.
TEST(ConditionGrammar, PartialKeyMarks) {
  // With both flags on, a final star is cut off and sets p, on either side of the equality: 'Ab*'
  // gives 'Ab'. A lone star leaves a null string, an empty literal turns the comparison into
  // ISNULL, and a star inside the text stays an ordinary character without p. A number gets c but
  // no p.
  const TreeCase cases[] = {
      {"Name = 'Ab*'", "=/cp(Name, str:'Ab')"},
      {"'Ab*' = Name", "=/cp(str:'Ab', Name)"},
      {"Name = '*'", "=/cp(Name, null:str)"},
      {"Name = ''", "ISNULL/c(Name)"},
      {"Name = 'A*b'", "=/c(Name, str:'A*b')"},
      {"N = 5", "=/c3(N, i32:5)"},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(ConditionTree(c.Text, true, true), c.Tree) << c.Text;
  // With both flags off the star is plain text.
  EXPECT_EQ(ConditionTree("Name = 'Ab*'"), "=(Name, str:'Ab*')");
}

class ValueGrammar : public ::testing::TestWithParam<TreeCase> {};

// ValueTree does not check that the whole text was read, so a value that ends early passes with
// the tree of the part before it.
TEST_P(ValueGrammar, BuildsItsTree) { EXPECT_EQ(ValueTree(GetParam().Text), GetParam().Tree); }

// Subtraction is an ADD whose later terms are wrapped in SUB, so a - b - c with 10, 3 and 2 is 10
// + (-3) + (-2) = 5 and needs no nesting. A literal is i32 up to 2147483646; 2147483647 is already
// i64. A plus sign gives CONCAT once an operand is a string literal, and ADD for x + 1. Different
// spellings share one node: COALESCE builds a CASE, and POSITION and POS build the same POS. Text
// that does not fit the narrow code page becomes wstr.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueGrammar,
    ::testing::Values(
        TreeCase{"2147483646", "i32:2147483646"},
        TreeCase{"2147483647", "i64:2147483647"},
        TreeCase{"9223372036854775807", "i64:9223372036854775807"},
        TreeCase{"1.5", "dbl:1.5"},
        TreeCase{"'abc'", "str:'abc'"},
        TreeCase{"'Борщ'", "str:'\xC1\xEE\xF0\xF9'"},
        TreeCase{"'a漢'", "wstr:'a?'"},
        TreeCase{"a - b - c", "ADD/c(a, SUB/c(b), SUB/c(c))"},
        TreeCase{"a + b - c", "ADD/c(a, b, SUB/c(c))"},
        TreeCase{"a * b / c", "DIV/c(MUL/c(a, b), c)"},
        TreeCase{"-a * b", "MUL/c(SUB/c(a), b)"},
        TreeCase{"-5", "SUB/c(i32:5)"},
        TreeCase{"+5", "i32:5"},
        TreeCase{"'a' + 'b'", "CONCAT/c(str:'a', str:'b')"},
        TreeCase{"x + 1", "ADD/c(x, i32:1)"},
        TreeCase{"x + 'b'", "CONCAT/c(x, str:'b')"},
        TreeCase{"a || b", "CONCAT/c(a, b)"},
        TreeCase{"1 || 2", "CONCAT/c(i32:1, i32:2)"},
        TreeCase{"a + b || c", "CONCAT/c(a, b, c)"},
        TreeCase{"(1 + 2) * 3", "MUL/c(ADD/c(i32:1, i32:2), i32:3)"},
        TreeCase{"NULL", "null:i32"},
        TreeCase{"TRUE", "bool:T"},
        TreeCase{"NOW", "SYSDATE/c()"},
        TreeCase{"SYSDATE", "SYSDATE/c()"},
        TreeCase{"CURRENT_TIMESTAMP", "SYSDATE/c()"},
        TreeCase{"CURRENT_DATE", "CURRENT_DATE/c()"},
        TreeCase{"CURRENT_TIME", "CURRENT_TIME/c()"},
        TreeCase{"NOW - 1", "ADD/c(SYSDATE/c(), SUB/c(i32:1))"},
        TreeCase{"NOW + 1", "ADD/c(SYSDATE/c(), ADD/c(i32:1))"},
        // Further terms are read left to right: NOW - 1 + 2 is NOW + 1.
        TreeCase{"NOW - 1 + 2", "ADD/c(SYSDATE/c(), SUB/c(i32:1), ADD/c(i32:2))"},
        TreeCase{"NOW - 1 - 1", "ADD/c(SYSDATE/c(), SUB/c(i32:1), SUB/c(i32:1))"},
        // A column minus a date literal is no date arithmetic: the value ends at d.
        TreeCase{"d - DATE '2000-01-01'", "d"},
        TreeCase{"DATE '2020-01-05'", "date:05.01.2020"},
        TreeCase{"TIME '10:20:30'", "time:10:20:30"},
        TreeCase{"TIMESTAMP '2020-01-05 10:20:30'", "ts:05.01.2020 10:20:30"},
        TreeCase{"UPPER(5)", "UPPER/c(i32:5)"},
        TreeCase{"LOWER(s)", "LOWER/c(s)"},
        TreeCase{"TRIM(s)", "TRIM/c(s)"},
        TreeCase{"LTRIM(s)", "LTRIM/c(s)"},
        TreeCase{"RTRIM(s)", "RTRIM/c(s)"},
        TreeCase{"SUBSTRING(s FROM 2 FOR 3)", "SUBSTRING/c(s, i32:2, i32:3)"},
        TreeCase{"SUBSTRING(s, 2, 3)", "SUBSTRING/c(s, i32:2, i32:3)"},
        TreeCase{"SUBSTRING(s, 2)", "SUBSTRING/c(s, i32:2)"},
        TreeCase{"POSITION('a' IN s)", "POS/c(str:'a', s)"},
        TreeCase{"POS('a', s)", "POS/c(str:'a', s)"},
        TreeCase{"POS('a' IN s)", "POS/c(str:'a', s)"},
        TreeCase{"LENGTH(s)", "LENGTH/c(s)"},
        TreeCase{"EXTRACT(YEAR FROM d)", "EXTRACT:0/c(d)"},
        TreeCase{"EXTRACT(SECOND FROM (NOW))", "EXTRACT:5/c(SYSDATE/c())"},
        TreeCase{"ROUND(x)", "ROUND/c(x)"},
        TreeCase{"ROUND(x, 2)", "ROUND/c(x, i32:2)"},
        TreeCase{"ROUND(x, 2, HALFUP)", "ROUND/c(x, i32:2, i32:287)"},
        TreeCase{"POWER(2, 10)", "POWER/c(i32:2, i32:10)"},
        TreeCase{"ABS(-1)", "ABS/c(SUB/c(i32:1))"},
        TreeCase{"SQRT(4)", "SQRT/c(i32:4)"},
        TreeCase{"ROWNUM", "ROWNUM()"},
        TreeCase{"CAST(x AS VARCHAR(20))", "CAST:STRING/c(x, i32:20)"},
        TreeCase{"CAST(NULL AS INTEGER)", "CAST:INTEGER/c(null:i32)"},
        TreeCase{"TOSTRING(d, 'YYYY')", "TOSTRING/c(d)"},
        TreeCase{"TODATE('2020', 'YYYY')", "TODATE/c(str:'2020')"},
        TreeCase{"COALESCE(a, b, 1)", "CASE/c(a, b, i32:1)"},
        TreeCase{"COALESCE(a b)", "CASE/c(a, b)"},
        TreeCase{"CASE a WHEN 1 THEN 'x' ELSE 'y' END", "CASE/c(a, i32:1, str:'x', str:'y')"},
        TreeCase{"CASE WHEN a = 1 THEN 'x' END", "CASE/c(=/3(a, i32:1), str:'x')"},
        TreeCase{"MIMETOBIN('AAEC')", "MIMETOBIN/c(str:'AAEC')"}));

}  // namespace
}  // namespace qdb::test
