#include "engine/foundation/values/QDBCompareValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/QDBDateTime.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "platform/rtl/Exception.h"
#include "platform/text/CodePage.h"
#include "tests/engine/foundation/values/StoredValue.h"
#include "tests/support/CollationGoldenList.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/QDBPrinters.h"

namespace qdb {
namespace {

using test::Stored;
using test::StoredNull;
using test::StoredText;
using test::StoredValue;
using test::StoredWide;

TQDBCompareResult Compared(const StoredValue& Left, const StoredValue& Right, std::int32_t CompareLength = -1,
                           bool CaseInsensitive = false) {
  return CompareValues(Left.View(), Right.View(), CompareLength, CaseInsensitive);
}

TEST(CompareValues, NullsComeFirst) {
  const StoredValue five = Stored(bftSignedInt32, 5), null = StoredNull(bftSignedInt32);
  const StoredValue nullText = StoredNull(bftVarchar);
  EXPECT_EQ(Compared(null, five), cmprLeftNull);
  EXPECT_EQ(Compared(five, null), cmprRightNull);
  EXPECT_EQ(Compared(null, nullText), cmprBothNull);
  EXPECT_EQ(CompareValuesOrder(null.View(), five.View(), -1, false), -1);
  EXPECT_EQ(CompareValuesOrder(five.View(), null.View(), -1, false), 1);
  EXPECT_EQ(CompareValuesOrder(null.View(), nullText.View(), -1, false), 0);
  // Nulls of types that could not be compared still order.
  EXPECT_EQ(Compared(StoredNull(bftBlob), Stored(bftLogical, LogicalTrue)), cmprLeftNull);
}

TEST(CompareValues, NumbersDatesAndLogicalValues) {
  struct Case {
    StoredValue Left, Right;
    TQDBCompareResult Expected;
  };
  const Case cases[] = {
      {Stored(bftSignedInt32, 5), Stored(bftDouble, 5.0), cmprEqual},
      {Stored(bftSignedInt32, -7), Stored(bftSignedInt32, 3), cmprLower},
      {Stored(bftUnsignedInt32, 4000000000u), Stored(bftUnsignedInt32, 5u), cmprGreater},
      {Stored(bftSignedInt64, INT64_MIN), Stored(bftSignedInt64, INT64_MAX), cmprLower},
      // A signed value against an unsigned one keeps its sign.
      {Stored(bftSignedInt8, std::int8_t{-1}), Stored(bftUnsignedInt16, std::uint16_t{5}), cmprLower},
      {Stored(bftSignedInt16, std::int16_t{-1}), Stored(bftUnsignedInt32, 5u), cmprLower},
      {Stored(bftSignedInt8, std::int8_t{-1}), Stored(bftUnsignedInt32, 5u), cmprLower},
      {Stored(bftUnsignedInt16, std::uint16_t{5}), Stored(bftSignedInt8, std::int8_t{-1}), cmprGreater},
      {Stored(bftSignedInt32, -1), Stored(bftUnsignedInt32, 5u), cmprLower},
      {Stored(bftUnsignedInt8, std::uint8_t{200}), Stored(bftSignedInt8, std::int8_t{-1}), cmprGreater},
      {Stored(bftSingle, 0.1f), Stored(bftDouble, 0.1), cmprGreater},  // the single widened
      {Stored(bftCurrency, 1.5), Stored(bftExtended, 1.5L), cmprEqual},
      // A currency is a double: a single is widened to it, and it to an extended,
      // whichever side each is on.
      {Stored(bftCurrency, 16777217.0), Stored(bftSingle, 16777216.0f), cmprGreater},
      {Stored(bftSingle, 16777216.0f), Stored(bftCurrency, 16777217.0), cmprLower},
      {Stored(bftExtended, 0.1L), Stored(bftCurrency, 0.1), cmprLower},
      {Stored(bftCurrency, 0.1), Stored(bftExtended, 0.1L), cmprGreater},
      {Stored(bftCurrency, 0.1), Stored(bftDouble, 0.1), cmprEqual},
      {Stored(bftExtended, 1e4000L), Stored(bftDouble, 1e308), cmprGreater},
      {Stored(bftDate, std::int32_t{-5}), Stored(bftDate, std::int32_t{3}), cmprLower},
      {Stored(bftTime, std::int32_t{5}), Stored(bftDate, std::int32_t{1}), cmprLower},  // a date-time on the empty date
      {Stored(bftDateTime, TQDBDateTime{1, 5}), Stored(bftDateTime, TQDBDateTime{1, 6}), cmprLower},
      {Stored(bftDateTime, TQDBDateTime{2, 0}), Stored(bftDateTime, TQDBDateTime{1, 6}), cmprGreater},
      {Stored(bftLogical, std::uint16_t{0}), Stored(bftLogical, std::uint16_t{7}), cmprLower},
      {Stored(bftLogical, std::uint16_t{1}), Stored(bftLogical, LogicalTrue), cmprEqual},
      {Stored(bftLogical, LogicalTrue), Stored(bftSignedInt32, 1), cmprEqual},
      // A string meets a date as a date, and a number as text.
      {StoredText(bftVarchar, "2024-03-05"), Stored(bftDate, std::int32_t{693594 + 45356}), cmprEqual},
      {StoredText(bftVarchar, "10"), Stored(bftSignedInt32, 9), cmprLower},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Compared(cases[i].Left, cases[i].Right), cases[i].Expected) << "case " << i;
}

// Values of all 26 storage types. Where kinds meet, the values are chosen so that the
// readings of one value agree: a number meets a date as a count of days, a time as a
// count of milliseconds and a string as its text, so the numbers lie below the dates
// (and either side of the time), and the strings are Latin words that sort after
// every number's text and after "True" and "False".
std::vector<StoredValue> ValuesOfEveryType() {
  return {
      StoredText(bftChar, "xylophone"),
      StoredWide(bftWideChar, u"zebra"),
      StoredText(bftVarchar, "yak"),
      StoredWide(bftWideVarchar, u"Zebra"),
      StoredText(bftClob, "yam"),
      StoredWide(bftWideClob, u"xenon"),
      Stored(bftSignedInt8, std::int8_t{-1}),
      Stored(bftSignedInt8, std::int8_t{5}),
      Stored(bftSignedInt16, std::int16_t{300}),
      Stored(bftSignedInt32, 16777216),
      Stored(bftSignedInt64, std::int64_t{-5000000000}),
      Stored(bftUnsignedInt8, std::uint8_t{200}),
      Stored(bftUnsignedInt16, std::uint16_t{65535}),
      Stored(bftUnsignedInt32, 2000000000u),
      Stored(bftSingle, 16777216.0f),
      Stored(bftSingle, 0.1f),
      Stored(bftDouble, 0.1),
      Stored(bftDouble, 16777217.0),
      Stored(bftExtended, 0.1L),
      Stored(bftExtended, -2.5L),
      Stored(bftCurrency, 16777217.0),
      Stored(bftCurrency, 0.1),
      Stored(bftCurrency, 5.0),
      Stored(bftDate, std::int32_t{738950}),
      Stored(bftTime, std::int32_t{1000}),
      Stored(bftDateTime, TQDBDateTime{738950, 45000000}),
      Stored(bftDateTime, TQDBDateTime{738951, 0}),
      Stored(bftLogical, LogicalTrue),
      Stored(bftLogical, std::uint16_t{0}),
      StoredText(bftBlob, "abc"),
      StoredValue{bftBytes, "ab"},
      StoredValue{bftBytes, "ac"},
      StoredValue{bftVarBytes, "x"},
      StoredValue{bftUnknown, "????"},
      StoredValue{bftBFile, "????"},
      StoredNull(bftSignedInt32),
      StoredNull(bftVarchar),
  };
}

// A comparison's result, or the code of the engine error it raised ("error 30044"),
// or the text of another error.
std::string Outcome(const StoredValue& Left, const StoredValue& Right) {
  try {
    return std::to_string(int(Compared(Left, Right)));
  } catch (const EQDBException& e) {
    return "error " + std::to_string(e.NativeError);
  } catch (const plat::Exception& e) {
    return e.what();
  }
}

std::string Mirrored(const std::string& Outcome) {
  const std::map<std::string, TQDBCompareResult> mirror = {
      {"0", cmprEqual},      {"1", cmprGreater},   {"2", cmprLower},
      {"3", cmprRightNull},  {"4", cmprLeftNull},  {"5", cmprBothNull},
  };
  const auto found = mirror.find(Outcome);
  return found == mirror.end() ? Outcome : std::to_string(int(found->second));
}

// "value 14 (SINGLE)": the position in the table of values, and the type.
std::string Describe(const std::vector<StoredValue>& Values, size_t Index) {
  return "value " + std::to_string(Index) + " (" + std::string(GetBaseFieldTypeName(Values[Index].DataType)) + ")";
}

// Turned round, a comparison gives the opposite result, or the same error.
TEST(CompareValues, IsAntisymmetricOverEveryStorageType) {
  const std::vector<StoredValue> values = ValuesOfEveryType();
  std::set<TQDBBaseFieldType> types;
  for (const StoredValue& value : values) types.insert(value.DataType);
  EXPECT_EQ(types.size(), 26u);
  for (size_t i = 0; i < values.size(); ++i)
    for (size_t j = 0; j < values.size(); ++j)
      EXPECT_EQ(Outcome(values[j], values[i]), Mirrored(Outcome(values[i], values[j])))
          << Describe(values, i) << " against " << Describe(values, j);
}

// Over the values that compare, the key order is a total order: every value equals
// itself, and a <= b <= c gives a <= c, with a < c when either step is strict.
TEST(CompareValuesOrder, IsATotalOrderOnValuesOfEveryType) {
  const std::vector<StoredValue> values = ValuesOfEveryType();
  const size_t n = values.size();
  std::vector<std::vector<std::optional<int>>> order(n, std::vector<std::optional<int>>(n));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) try {
        order[i][j] = CompareValuesOrder(values[i].View(), values[j].View(), -1, false);
      } catch (const plat::Exception&) {
      }
  for (size_t a = 0; a < n; ++a) {
    if (order[a][a]) {
      EXPECT_EQ(*order[a][a], 0) << Describe(values, a);
    }
    for (size_t b = 0; b < n; ++b)
      for (size_t c = 0; c < n; ++c) {
        if (!order[a][b] || !order[b][c] || !order[a][c] || *order[a][b] > 0 || *order[b][c] > 0) continue;
        const int expected = *order[a][b] < 0 || *order[b][c] < 0 ? -1 : 0;
        EXPECT_EQ(*order[a][c], expected)
            << Describe(values, a) << " <= " << Describe(values, b) << " <= " << Describe(values, c);
      }
  }
}

// The golden order of the collation, shuffled with nulls among it, sorts back into
// that order behind the nulls: as ANSI text, as wide text and with both mixed.
TEST(CompareValuesOrder, SortsTheCollationGoldenListWithNullsFirst) {
  const std::vector<test::GoldenEntry>& golden = test::GoldenOrder();
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form == 0 ? "ANSI" : form == 1 ? "wide" : "mixed");
    std::vector<StoredValue> values;
    for (size_t i = 0; i < golden.size(); ++i) {
      const bool wide = form == 1 || (form == 2 && i % 2 == 1);
      values.push_back(wide ? StoredWide(bftWideVarchar, golden[i].Text)
                            : StoredText(bftVarchar, plat::WideToAnsi(golden[i].Text)));
    }
    for (int n = 0; n < 3; ++n) values.push_back(test::StoredNull(bftVarchar));
    std::vector<StoredValue> sorted = values;
    std::shuffle(sorted.begin(), sorted.end(), std::mt19937(7));
    std::stable_sort(sorted.begin(), sorted.end(), [](const StoredValue& a, const StoredValue& b) {
      return CompareValuesOrder(a.View(), b.View(), -1, false) < 0;
    });
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(sorted[n].IsNull) << n;
    for (size_t i = 0; i < golden.size(); ++i) {
      const StoredValue& value = sorted[i + 3];
      const std::u16string text =
          value.DataType == bftWideVarchar
              ? std::u16string(reinterpret_cast<const char16_t*>(value.Bytes.data()), value.Bytes.size() / 2 - 1)
              : plat::AnsiToWide(value.Bytes.substr(0, value.Bytes.size() - 1));
      EXPECT_EQ(text, golden[i].Text) << "position " << i;
    }
  }
}

TEST(CompareValues, TextWithCaseAndPrefixes) {
  const StoredValue abc = StoredText(bftVarchar, "abc"), ABC = StoredText(bftChar, "ABC");
  EXPECT_EQ(Compared(abc, ABC, -1, true), cmprEqual);
  EXPECT_EQ(Compared(abc, ABC), cmprLower);  // lower case first
  EXPECT_EQ(Compared(StoredWide(bftWideChar, u"Щи"), StoredWide(bftWideVarchar, u"щи"), -1, true), cmprEqual);
  EXPECT_EQ(Compared(abc, StoredWide(bftWideVarchar, u"abc")), cmprEqual);

  // A partial comparison takes the first n characters of each side, or all of a shorter one.
  const StoredValue abcdef = StoredText(bftVarchar, "abcdef");
  EXPECT_EQ(Compared(abcdef, abc, 3), cmprEqual);
  EXPECT_EQ(Compared(abcdef, abc), cmprGreater);
  EXPECT_EQ(Compared(StoredWide(bftWideVarchar, u"abcdef"), StoredWide(bftWideVarchar, u"abc"), 3), cmprEqual);

  // Buffers of exactly their size, so that a read past the shorter side is caught.
  const std::unique_ptr<char[]> ab(new char[3]{'a', 'b', 0});
  const std::unique_ptr<char[]> wideAb(new char[6]{'a', 0, 'b', 0, 0, 0});
  const TQDBValueView shortAnsi{ab.get(), 3, bftVarchar, false}, shortWide{wideAb.get(), 6, bftWideVarchar, false};
  EXPECT_EQ(CompareValues(shortAnsi, abc.View(), 3, false), cmprLower);
  EXPECT_EQ(CompareValues(abc.View(), shortAnsi, 3, false), cmprGreater);
  EXPECT_EQ(CompareValues(shortWide, StoredWide(bftWideVarchar, u"abc").View(), 3, false), cmprLower);
  EXPECT_EQ(CompareValues(shortAnsi, shortAnsi, 10, false), cmprEqual);
}

TEST(CompareValues, WideTextAtAnyAlignment) {
  // Records are packed: wide text may start at an odd address.
  std::string packed = "x" + StoredWide(bftWideVarchar, u"ёж").Bytes;
  const TQDBValueView odd{packed.data() + 1, static_cast<std::int32_t>(packed.size() - 1), bftWideVarchar, false};
  EXPECT_EQ(CompareValues(odd, StoredWide(bftWideVarchar, u"ёж").View(), -1, false), cmprEqual);
  EXPECT_EQ(CompareValues(odd, StoredWide(bftWideVarchar, u"еж").View(), -1, false), cmprGreater);
  // Longer than the copy kept on the stack.
  const std::u16string longText = std::u16string(300, u'ж') + u"а";
  std::string longPacked = "x" + StoredWide(bftWideVarchar, longText).Bytes;
  const TQDBValueView longOdd{longPacked.data() + 1, static_cast<std::int32_t>(longPacked.size() - 1), bftWideVarchar,
                              false};
  EXPECT_EQ(CompareValues(longOdd, odd, -1, false), cmprGreater);
  EXPECT_EQ(CompareValues(longOdd, StoredWide(bftWideVarchar, longText).View(), -1, false), cmprEqual);
  EXPECT_EQ(CompareValues(longOdd, StoredWide(bftWideVarchar, std::u16string(300, u'ж') + u"б").View(), -1, false),
            cmprLower);
}

TEST(CompareValues, ByteStringsCompareByteByByte) {
  const auto bytes = [](TQDBBaseFieldType type, std::string data) { return StoredValue{type, std::move(data)}; };
  // Distinct values that agree up to a zero byte are not equal.
  EXPECT_EQ(Compared(bytes(bftBytes, std::string("a\0b", 3)), bytes(bftBytes, std::string("a\0c", 3))), cmprLower);
  EXPECT_EQ(Compared(bytes(bftVarBytes, "\xFF"), bytes(bftVarBytes, "\x01")), cmprGreater);
  EXPECT_EQ(Compared(bytes(bftVarBytes, "ab"), bytes(bftVarBytes, "abc")), cmprLower);
  EXPECT_EQ(Compared(bytes(bftVarBytes, "abd"), bytes(bftVarBytes, "abc"), 2), cmprEqual);
  EXPECT_EQ(Compared(bytes(bftBytes, "A"), bytes(bftBytes, "a")), cmprLower);  // not as text: no case rules
  EXPECT_QDB_ERROR(CompareValues(TQDBValueView{"ab", -1, bftBytes, false}, bytes(bftBytes, "ab").View(), -1, false),
                   30140, "Value is Null - Native error: 30140");
  EXPECT_QDB_ERROR(Compared(bytes(bftBytes, "a"), bytes(bftVarBytes, "a")), 30044,
                   "Cannot compare Incompatible DataTypes: 'BYTES' and 'VARBYTES' - Native error: 30044");
}

TEST(CompareValues, ClobsCompareAsStrings) {
  EXPECT_EQ(Compared(StoredText(bftClob, "abc"), StoredText(bftClob, "abd")), cmprLower);
  EXPECT_EQ(Compared(StoredText(bftClob, "abc"), StoredText(bftVarchar, "abc")), cmprEqual);
  EXPECT_EQ(Compared(StoredWide(bftWideClob, u"b"), StoredText(bftClob, "a")), cmprGreater);
}

TEST(CompareValues, Errors) {
  EXPECT_QDB_ERROR(Compared(StoredText(bftBlob, "a"), StoredText(bftBlob, "a")), 30047,
                   "Unknown DataType: 'BLOB' - Native error: 30047");
  EXPECT_QDB_ERROR(Compared(Stored(bftLogical, LogicalTrue), Stored(bftDate, std::int32_t{1})), 30044,
                   "Cannot compare Incompatible DataTypes: 'LOGICAL' and 'DATE' - Native error: 30044");
  EXPECT_QDB_ERROR(Compared(StoredText(bftVarchar, "abc"), Stored(bftDate, std::int32_t{1})), 30051,
                   "Cannot cast from 'STRING' to 'DATE' - Native error: 30051");
  EXPECT_QDB_ERROR(CompareValues(TQDBValueView{nullptr, 4, bftSignedInt32, false}, Stored(bftSignedInt32, 1).View(),
                                 -1, false),
                   30140, "Value is Null - Native error: 30140");
  const StoredValue nan = Stored(bftDouble, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(test::MessageOf<plat::EInvalidOp>([&] { Compared(nan, Stored(bftDouble, 1.0)); }),
            "Invalid floating point operation");
}

}  // namespace
}  // namespace qdb
