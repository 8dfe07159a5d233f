/*
 * Checks which common type two operands are brought to, for arithmetic and for comparison. The
 * expected results are held as a readable text table, which ParsedTable turns into one record per
 * pair of types; kLosslessComparisons then replaces the comparison result for a few pairs. The
 * tests compare GetResultDataType with these records, check that comparisons do not depend on
 * operand order, and cover types outside the table. GetResultAdvancedFieldType is tested
 * separately, with declared field types that must survive where their storage type is the common
 * one.
 */
#include "engine/foundation/values/QDBResultDataType.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/types/SQLFieldType.h"

namespace qdb {
namespace {

// The promotion table as designed, verbatim: the row is the left operand, the column
// the right one; "-" has no common type; "a/b" is a for arithmetic and b for a
// comparison.
constexpr const char* kPromotionTable = R"(
| left \ right | C | WC | V | WV | I8 | I16 | I32 | I64 | U8 | U16 | U32 | S | D | E | Dt | Tm | DT | Cl | WCl | L | Cy |
|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|
| C | C | WC | V | WV | C | C | C | C | C | C | C | C | C | C | C/Dt | C/Tm | C/DT | C | WC | C | C |
| WC | WC | WC | WC | WV | WC | WC | WC | WC | WC | WC | WC | WC | WC | WC | WC/Dt | WC/Tm | WC/DT | WC | WC | WC | WC |
| V | V | WC | V | WV | V | V | V | V | V | V | V | V | V | V | V/Dt | V/Tm | V/DT | V | WV | V | V |
| WV | WV | WV | WV | WV | WV | WV | WV | WV | WV | WV | WV | WV | WV | WV | WV/Dt | WV/Tm | WV/DT | WV | WV | WV | WV |
| I8 | C | WC | V | WV | I8 | I16 | I32 | I64 | I16 | U16 | U32 | S | D | E | Dt | Tm | DT | - | - | I8 | Cy |
| I16 | C | WC | V | WV | I16 | I16 | I32 | I64 | I16 | U16 | U32 | S | D | E | Dt | Tm | DT | - | - | I16 | Cy |
| I32 | C | WC | V | WV | I32 | I32 | I32 | I64 | I32 | I32 | I64 | S | D | E | Dt | Tm | DT | - | - | I32 | Cy |
| I64 | C | WC | V | WV | I64 | I64 | I64 | I64 | I64 | I64 | I64 | S | D | E | Dt | Tm | DT | - | - | I64 | Cy |
| U8 | C | WC | V | WV | I16 | I16 | I32 | I64 | U8 | U16 | U32 | S | D | E | Dt | Tm | DT | - | - | U8 | Cy |
| U16 | C | WC | V | WV | I32 | I32 | I32 | I64 | U16 | U16 | U32 | S | D | E | Dt | Tm | DT | - | - | U16 | Cy |
| U32 | C | WC | V | WV | I64 | I64 | I64 | I64 | U32 | U32 | U32 | S | D | E | Dt | Tm | DT | - | - | U32 | Cy |
| S | C | WC | V | WV | S | S | S | S | S | S | S | S | D | E | Dt | Tm | DT | - | - | S | Cy |
| D | C | WC | V | WV | D | D | D | D | D | D | D | D | D | E | Dt | Tm | DT | - | - | D | Cy |
| E | C | WC | V | WV | E | E | E | E | E | E | E | E | E | E | Dt | Tm | DT | - | - | E | Cy |
| Dt | C/Dt | WC/Dt | V/Dt | WV/Dt | Dt | Dt | Dt | Dt | Dt | Dt | Dt | Dt | Dt | Dt | Dt | DT | DT | - | - | - | - |
| Tm | C/Tm | WC/Tm | V/Tm | WV/Tm | Tm | Tm | Tm | Tm | Tm | Tm | Tm | Tm | Tm | Tm | DT | Tm | DT | - | - | - | - |
| DT | C/DT | WC/DT | V/DT | WV/DT | DT | DT | DT | DT | DT | DT | DT | DT | DT | DT | DT | DT | DT | - | - | - | - |
| Cl | C | WC | V | WV | - | - | - | - | - | - | - | - | - | - | - | - | - | C | WC | - | - |
| WCl | WC | WC | WV | WV | - | - | - | - | - | - | - | - | - | - | - | - | - | WC | WC | - | - |
| L | C | WC | V | WV | I8 | I16 | I32 | I64 | U8 | U16 | U32 | S | D | E | - | - | - | - | - | L | - |
| Cy | C | WC | V | WV | Cy | Cy | Cy | Cy | Cy | Cy | Cy | S | D | E | - | - | - | - | - | - | Cy |
)";

// Row and column headings and the cells themselves are looked up here. "-" becomes bftUnknown, the
// value GetResultDataType returns when there is no common type.
const std::map<std::string, TQDBBaseFieldType> kAbbreviations = {
    {"C", bftChar},         {"WC", bftWideChar},       {"V", bftVarchar},          {"WV", bftWideVarchar},
    {"I8", bftSignedInt8},  {"I16", bftSignedInt16},   {"I32", bftSignedInt32},    {"I64", bftSignedInt64},
    {"U8", bftUnsignedInt8}, {"U16", bftUnsignedInt16}, {"U32", bftUnsignedInt32}, {"S", bftSingle},
    {"D", bftDouble},       {"E", bftExtended},        {"Dt", bftDate},            {"Tm", bftTime},
    {"DT", bftDateTime},    {"Cl", bftClob},           {"WCl", bftWideClob},       {"L", bftLogical},
    {"Cy", bftCurrency},    {"-", bftUnknown},
};

// Splits a table line at its bars and trims blanks. A line starts with a bar, so the piece before
// it is thrown away. Nothing follows the last bar, so no extra cell arises at the end.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  std::getline(in, cell, '|');  // before the first bar
  while (std::getline(in, cell, '|')) {
    const size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
    // A cell of blanks alone is kept as an empty string, so that the cells after it stay under
    // their column headings.
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
  }
  return cells;
}

// One cell of the table with both of its readings. Arithmetic and Comparison are equal where the
// cell has no slash.
struct TExpectedCell {
  TQDBBaseFieldType Left, Right, Arithmetic, Comparison;
};

// Reads the lines in a fixed order: the empty one after the opening of the raw string, the
// headings, the separator, then the rows. The abbreviations are looked up with at(), so a mistyped
// one throws instead of passing as some other type.
std::vector<TExpectedCell> ParsedTable() {
  std::stringstream in(kPromotionTable);
  std::string line;
  std::getline(in, line);  // the empty first line
  std::getline(in, line);
  const std::vector<std::string> columns = Cells(line);
  std::getline(in, line);  // the separator
  std::vector<TExpectedCell> cells;
  // The raw string ends right after the line break of the last row, so reading fails there and
  // ends the loop.
  while (std::getline(in, line) && !line.empty()) {
    const std::vector<std::string> row = Cells(line);
    EXPECT_EQ(row.size(), columns.size()) << line;
    // Cell 0 is the row's own heading, the left operand. Since the heading line has a first cell
    // too, the same index finds the right operand in columns.
    for (size_t i = 1; i < row.size(); ++i) {
      const size_t slash = row[i].find('/');
      // Without a slash, find gives npos and substr takes the whole cell. For "C/Dt" this yields
      // "C", and the next line yields "Dt".
      const std::string arithmetic = row[i].substr(0, slash);
      const std::string comparison = slash == std::string::npos ? arithmetic : row[i].substr(slash + 1);
      cells.push_back({kAbbreviations.at(row[0]), kAbbreviations.at(columns[i]), kAbbreviations.at(arithmetic),
                       kAbbreviations.at(comparison)});
    }
  }
  return cells;
}

// A comparison converts neither side with a loss, and takes the same type whichever
// side each is on: it keeps the sign where a signed 8- or 16-bit integer meets an
// unsigned 16- or 32-bit one, and the digits where a currency (a double) meets a real.
// Arithmetic keeps the table's result.
const std::map<std::pair<TQDBBaseFieldType, TQDBBaseFieldType>, TQDBBaseFieldType> kLosslessComparisons = {
    {{bftSignedInt8, bftUnsignedInt16}, bftSignedInt32},
    {{bftSignedInt16, bftUnsignedInt16}, bftSignedInt32},
    {{bftSignedInt8, bftUnsignedInt32}, bftSignedInt64},
    {{bftSignedInt16, bftUnsignedInt32}, bftSignedInt64},
    {{bftCurrency, bftSingle}, bftCurrency},
    {{bftCurrency, bftDouble}, bftCurrency},
    {{bftExtended, bftCurrency}, bftExtended},
};

std::string TypeName(TQDBBaseFieldType type) { return std::string(GetBaseFieldTypeName(type)); }

TEST(GetResultDataType, FollowsTheTableCellByCell) {
  const std::vector<TExpectedCell> cells = ParsedTable();
  // All 21 types must meet all 21, which makes 441 cells. The test stops if parsing lost a row,
  // since the loop would otherwise pass on fewer pairs.
  ASSERT_EQ(cells.size(), 21u * 21u);
  for (const TExpectedCell& cell : cells) {
    SCOPED_TRACE(TypeName(cell.Left) + " with " + TypeName(cell.Right));
    EXPECT_EQ(GetResultDataType(cell.Left, cell.Right, false), cell.Arithmetic);
    // The exceptions list a pair in one order only, because the table already has the lossless
    // type in the other: I8 with U16 says U16, but U16 with I8 says I32. In U16 a signed -1 would
    // compare equal to 65535; in I32 the two stay apart.
    const auto fixed = kLosslessComparisons.find({cell.Left, cell.Right});
    const TQDBBaseFieldType comparison = fixed == kLosslessComparisons.end() ? cell.Comparison : fixed->second;
    EXPECT_EQ(GetResultDataType(cell.Left, cell.Right, true), comparison);
  }
}

// Runs over all pairs, including types outside the table. Without this symmetry a comparison could
// change its outcome when its two sides are swapped. Arithmetic is left out because its result
// does depend on the order: I8 with U16 gives U16, U16 with I8 gives I32.
TEST(GetResultDataType, AComparisonTakesOneTypeWhicheverSideEachIsOn) {
  for (int left = 0; left < BaseFieldTypeCount; ++left)
    for (int right = 0; right < BaseFieldTypeCount; ++right) {
      const auto a = static_cast<TQDBBaseFieldType>(left), b = static_cast<TQDBBaseFieldType>(right);
      EXPECT_EQ(GetResultDataType(a, b, true), GetResultDataType(b, a, true)) << TypeName(a) << " with " << TypeName(b);
    }
}

TEST(GetResultDataType, TypesOutsideTheTableCombineWithNothing) {
  // Each outside type is tried on both sides, in both modes and against every type, itself
  // included. So even two BLOBs have no common type.
  for (TQDBBaseFieldType outside : {bftUnknown, bftBlob, bftBytes, bftVarBytes, bftBFile}) {
    for (int other = 0; other < BaseFieldTypeCount; ++other) {
      const auto type = static_cast<TQDBBaseFieldType>(other);
      for (bool comparison : {false, true}) {
        EXPECT_EQ(GetResultDataType(outside, type, comparison), bftUnknown) << TypeName(outside) << " " << TypeName(type);
        EXPECT_EQ(GetResultDataType(type, outside, comparison), bftUnknown) << TypeName(type) << " " << TypeName(outside);
      }
    }
  }
  // This number is cast in directly, without an enumerator's name, and must also yield bftUnknown.
  EXPECT_EQ(GetResultDataType(static_cast<TQDBBaseFieldType>(26), bftSignedInt32, false), bftUnknown);
}

// The common storage type is found first. If it is the left operand's, the left's declared type is
// kept, otherwise the right's if that one matches. If neither matches, the first declared type
// belonging to the common storage type is taken.
TEST(GetResultAdvancedFieldType, PrefersTheOperandsDeclaredTypes) {
  struct Case {
    TQDBAdvancedFieldType Left, Right;
    bool ForComparison;
    TQDBAdvancedFieldType Expected;
  };
  // A shortint with a word shows the influence of the mode: arithmetic gives U16, which is the
  // word's own storage type, so aftWord is kept. A comparison gives I32, which neither operand
  // has, so the result is aftInteger. Two memos end up as aftChar because CLOB with CLOB gives
  // bftChar.
  const Case cases[] = {
      {aftAutoInc, aftSmallint, false, aftAutoInc},         // the left's storage type wins
      {aftSmallint, aftAutoInc, false, aftAutoInc},         // the right's
      {aftGuid, aftInteger, false, aftGuid},                // a GUID is a fixed string
      {aftTimeStamp, aftDate, false, aftTimeStamp},
      {aftDate, aftTime, false, aftDateTime},               // neither: the common type's first
      {aftString, aftDate, false, aftString},
      {aftString, aftDate, true, aftDate},
      {aftMemo, aftMemo, false, aftChar},
      {aftShortint, aftWord, false, aftWord},
      {aftShortint, aftWord, true, aftInteger},
      {aftBoolean, aftDate, false, aftUnknown},
      {aftBlob, aftBlob, false, aftUnknown},
      {aftUnknown, aftInteger, false, aftUnknown},
  };
  // The operand names and the mode are added to a failure, as the expected value alone would not
  // tell which case it came from.
  for (const Case& c : cases)
    EXPECT_EQ(GetResultAdvancedFieldType(c.Left, c.Right, c.ForComparison), c.Expected)
        << GetAdvancedFieldTypeName(c.Left) << " " << GetAdvancedFieldTypeName(c.Right) << " " << c.ForComparison;
}

}  // namespace
}  // namespace qdb
