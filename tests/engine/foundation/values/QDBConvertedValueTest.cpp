/*
 * Checks how stored field values convert between the engine's storage types: which pairs convert,
 * what comes out, and which error is raised otherwise. A test builds a source with Stored,
 * StoredText or StoredWide, passes its view to ConvertValue or TQDBConvertedValue, and compares
 * the loaded result or the exact error message. Error 30052 marks a pair without a conversion,
 * 30051 a value that fails within a convertible pair. The expected texts rely on the locale in
 * force: a decimal comma, day.month.year dates and an ANSI code page with Cyrillic letters.
 */
#include "engine/foundation/values/QDBConvertedValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/values/QDBConvertValue.h"
#include "engine/foundation/types/QDBDateTime.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "platform/text/CodePage.h"
#include "tests/engine/foundation/values/StoredValue.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/QDBPrinters.h"

namespace qdb {
namespace {

using test::Stored;
using test::StoredText;
using test::StoredValue;
using test::StoredWide;

std::string Name(TQDBBaseFieldType Type) { return std::string(GetBaseFieldTypeName(Type)); }

// Both errors share this wording and differ only in the code, so a test that expects 30051 also
// fails when 30052 is raised for the same pair.
std::string CastMessage(TQDBBaseFieldType Source, TQDBBaseFieldType Target, int Code) {
  return "Cannot cast from '" + Name(Source) + "' to '" + Name(Target) + "' - Native error: " + std::to_string(Code);
}

// T has to be the C++ type that the target is stored in, for instance std::int32_t for bftDate and
// bftTime, std::uint16_t for bftLogical and double for bftCurrency. The converted value is a
// temporary, so the result is loaded within the same expression.
template <class T>
T ConvertedTo(const StoredValue& Source, TQDBBaseFieldType Target) {
  return TQDBConvertedValue(Source.View(), Target).View().Load<T>();
}

// The text is copied into a std::string before the temporary converted value, and the buffer
// behind its text, goes away.
std::string ConvertedText(const StoredValue& Source, TQDBBaseFieldType Target = bftVarchar) {
  return std::string(TQDBConvertedValue(Source.View(), Target).AnsiText());
}

// --- Which pairs convert ----------------------------------------------------------

enum class Group { None, Text, Integer, Real, Currency, Date, Logical, Blob };

// Types of one group follow the same rule in Converts. Byte strings, bftBFile and bftUnknown fall
// through to None, which converts in neither direction.
Group GroupOf(TQDBBaseFieldType Type) {
  switch (Type) {
    case bftChar: case bftWideChar: case bftVarchar: case bftWideVarchar: case bftClob: case bftWideClob:
      return Group::Text;
    case bftSignedInt8: case bftSignedInt16: case bftSignedInt32: case bftSignedInt64:
    case bftUnsignedInt8: case bftUnsignedInt16: case bftUnsignedInt32: return Group::Integer;
    case bftSingle: case bftDouble: case bftExtended: return Group::Real;
    case bftCurrency: return Group::Currency;
    case bftDate: case bftTime: case bftDateTime: return Group::Date;
    case bftLogical: return Group::Logical;
    case bftBlob: return Group::Blob;
    default: return Group::None;
  }
}

// The conversion table, written out independently of the engine's own.
bool Converts(TQDBBaseFieldType Source, TQDBBaseFieldType Target) {
  // CLOBs are sources but not targets. This has to come before the group rules, because GroupOf
  // counts CLOBs as Text, and Text is a valid target for several groups.
  if (Target == bftClob || Target == bftWideClob) return false;
  const Group from = GroupOf(Source), to = GroupOf(Target);
  if (to == Group::None) return false;
  switch (from) {
    case Group::Text: return true;
    case Group::Integer: case Group::Real: case Group::Date: return to != Group::Blob;
    case Group::Logical: return to == Group::Text || to == Group::Integer || to == Group::Real || to == Group::Logical;
    case Group::Currency: return to != Group::Blob && to != Group::Date;
    // A BLOB source ends here too, so even BLOB to BLOB counts as a pair without a conversion.
    default: return false;
  }
}

// A source value of the type that converts to every target its type converts to.
StoredValue GoodSample(TQDBBaseFieldType Source, TQDBBaseFieldType Target) {
  // "42" parses as an integer, a real and a currency, and as a logical it simply gives false. Date
  // and time targets would reject it, so they get a text in their own form.
  std::u16string text = u"42";
  if (Target == bftDate) text = u"05.03.2024";
  if (Target == bftTime) text = u"12:30:00";
  if (Target == bftDateTime) text = u"05.03.2024 12:30:00";
  switch (Source) {
    case bftChar: case bftVarchar: case bftClob: return StoredText(Source, plat::WideToAnsi(text));
    case bftWideChar: case bftWideVarchar: case bftWideClob: return StoredWide(Source, text);
    case bftSignedInt8: return Stored(Source, std::int8_t{42});
    case bftSignedInt16: return Stored(Source, std::int16_t{42});
    // As a date, 739000 is the day number of 2024-04-24, 50 days after the 738950 used for
    // 2024-03-05 in the DatesAndTimes test.
    case bftSignedInt32: case bftDate: return Stored(Source, std::int32_t{739000});
    // 45000000 milliseconds after midnight is 12:30:00.
    case bftTime: return Stored(Source, std::int32_t{45000000});
    case bftSignedInt64: return Stored(Source, std::int64_t{42});
    case bftUnsignedInt8: return Stored(Source, std::uint8_t{42});
    case bftUnsignedInt16: return Stored(Source, std::uint16_t{42});
    case bftUnsignedInt32: return Stored(Source, std::uint32_t{42});
    case bftSingle: return Stored(Source, 42.5f);
    case bftDouble: case bftCurrency: return Stored(Source, 42.5);
    case bftExtended: return Stored(Source, 42.5L);
    case bftDateTime: return Stored(Source, TQDBDateTime{739000, 45000000});
    case bftLogical: return Stored(Source, LogicalTrue);
    default: return StoredText(Source, "xyz");  // BLOBs, byte strings, no type
  }
}

TEST(ConvertValue, EveryPairOfStorageTypesConvertsOrRaises30052) {
  // The total is checked at the end against a sum worked out by hand: 120 + 247 + 15 + 16 = 398. A
  // slip in Converts that matched the same slip in the engine would still show up there.
  int converted = 0;
  for (int s = 0; s < BaseFieldTypeCount; ++s) {
    for (int t = 0; t < BaseFieldTypeCount; ++t) {
      const auto source = static_cast<TQDBBaseFieldType>(s), target = static_cast<TQDBBaseFieldType>(t);
      SCOPED_TRACE(Name(source) + " to " + Name(target) + " (" + std::to_string(s) + ", " + std::to_string(t) + ")");
      const StoredValue sample = GoodSample(source, target);
      if (!Converts(source, target)) {
        EXPECT_QDB_ERROR(ConvertValue(sample.View(), target), 30052, CastMessage(source, target, 30052));
        continue;
      }
      const TQDBValueBuffer result = ConvertValue(sample.View(), target);
      EXPECT_NE(result.Data(), nullptr);
      // Strings and BLOBs are as long as their content. Other targets have one fixed size, so the
      // declared length passed to GetDataTypeSize is 0 here.
      if (!IsStringBaseFieldType(target) && target != bftBlob) {
        EXPECT_EQ(result.Size(), GetDataTypeSize(target, 0));
      }
      ++converted;
    }
  }
  // Text to 20 targets; numbers and dates to 19; logical values to 15; currency to 16.
  EXPECT_EQ(converted, 6 * 20 + 13 * 19 + 15 + 16);
}

// Each of these pairs is convertible by type, and it is the value that fails. The error must
// therefore be 30051, with the source and target types named in the message.
TEST(ConvertValue, FailedConversionsRaise30051) {
  struct Case {
    StoredValue Source;
    TQDBBaseFieldType Target;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The text cases pin down which parser runs: ANSI VARCHAR text accepts SQL date forms while wide
  // text and CLOBs do not, and a CLOB is parsed as a 32-bit integer even for a 64-bit target, so
  // 3000000000 is already too large.
  const std::vector<Case> cases = {
      {StoredText(bftVarchar, "abc"), bftSignedInt32},
      {StoredText(bftVarchar, "abc"), bftSignedInt64},
      {StoredText(bftVarchar, "abc"), bftDouble},
      {StoredText(bftVarchar, "abc"), bftCurrency},
      {StoredText(bftVarchar, "abc"), bftDate},
      {StoredText(bftVarchar, "abc"), bftTime},
      {StoredText(bftVarchar, "abc"), bftDateTime},
      {StoredWide(bftWideVarchar, u"abc"), bftSingle},
      {StoredText(bftVarchar, "2147483648"), bftSignedInt32},     // past the 32-bit parse
      {StoredText(bftClob, "3000000000"), bftSignedInt64},        // a CLOB reads 32 bits
      {StoredText(bftVarchar, "1,5"), bftDouble},                 // reals take '.' only
      {StoredText(bftVarchar, "1.5"), bftCurrency},               // currency takes the user's ','
      {StoredText(bftVarchar, "1e5000"), bftExtended},
      {StoredText(bftVarchar, "1e300"), bftSingle},
      {StoredText(bftVarchar, "2024-02-30"), bftDate},            // no such day
      {StoredWide(bftWideVarchar, u"2024-03-05"), bftDate},       // wide text has no SQL forms
      {StoredText(bftClob, "2024-03-05"), bftDate},               // nor have CLOBs
      {Stored(bftDouble, nan), bftSignedInt32},
      {Stored(bftDouble, nan), bftLogical},
      {Stored(bftDouble, 1e19), bftSignedInt64},
      {Stored(bftDouble, 1e300), bftSingle},
      {Stored(bftDouble, 1e300), bftTime},
      {Stored(bftExtended, 1e4000L), bftDouble},
      {Stored(bftCurrency, 1e300), bftVarchar},                   // past the fixed-point range
      {Stored(bftCurrency, 1e300), bftSignedInt16},
      {Stored(bftDate, std::int32_t{-2147483647}), bftVarchar},   // no date-time value for it
      {Stored(bftDateTime, TQDBDateTime{EmptyDate, 5}), bftVarchar},
      {Stored(bftDateTime, TQDBDateTime{EmptyDate, 5}), bftWideChar},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    // The conversion runs in the constructor, so building the object is enough to raise the error.
    EXPECT_QDB_ERROR(TQDBConvertedValue(c.Source.View(), c.Target), 30051,
                     CastMessage(c.Source.DataType, c.Target, 30051));
  }
}

TEST(ConvertValue, IntegersTakeTheLowBytesWithoutRangeChecks) {
  // 300 is 0x12C and its low byte 0x2C is 44. The text "300" below gives the same, because it is
  // parsed as a wider integer first and cut afterwards.
  EXPECT_EQ(ConvertedTo<std::int8_t>(Stored(bftSignedInt32, 300), bftSignedInt8), 44);
  EXPECT_EQ(ConvertedTo<std::uint16_t>(Stored(bftSignedInt32, -1), bftUnsignedInt16), 65535);
  // An unsigned source widens without sign extension. Read as a signed 32-bit number, 4000000000
  // would turn negative.
  EXPECT_EQ(ConvertedTo<std::int64_t>(Stored(bftUnsignedInt32, 4000000000u), bftSignedInt64), 4000000000);
  // The shift binds tighter than the bar, so the value is 2^32 + 7. Its low 32 bits hold just the
  // 7.
  EXPECT_EQ(ConvertedTo<std::int32_t>(Stored(bftSignedInt64, std::int64_t{1} << 32 | 7), bftSignedInt32), 7);
  EXPECT_EQ(ConvertedTo<std::int8_t>(StoredText(bftVarchar, "300"), bftSignedInt8), 44);
  // VARCHAR text is parsed with 64 bits for this target, down to the smallest value, unlike the
  // CLOB in the next line.
  EXPECT_EQ(ConvertedTo<std::int64_t>(StoredText(bftVarchar, "-9223372036854775808"), bftSignedInt64), INT64_MIN);
  EXPECT_EQ(ConvertedTo<std::int64_t>(StoredText(bftClob, "-5"), bftSignedInt64), -5);
  EXPECT_EQ(ConvertedText(Stored(bftUnsignedInt32, 4000000000u)), "4000000000");
  EXPECT_EQ(ConvertedText(Stored(bftSignedInt64, INT64_MIN)), "-9223372036854775808");
  // An integer becomes a date as a bare day number, cut to the low 32 bits like other integers. No
  // calendar range is checked, and the date-time below takes day -3 as well.
  EXPECT_EQ(ConvertedTo<std::int32_t>(Stored(bftSignedInt64, std::int64_t{1} << 32 | 9), bftDate), 9);
  EXPECT_EQ(ConvertedTo<TQDBDateTime>(Stored(bftSignedInt16, std::int16_t{-3}), bftDateTime).Date, -3);
  EXPECT_EQ(ConvertedTo<std::uint16_t>(Stored(bftSignedInt8, std::int8_t{-1}), bftLogical), LogicalTrue);
  EXPECT_EQ(ConvertedTo<std::uint16_t>(Stored(bftSignedInt8, std::int8_t{0}), bftLogical), 0);
}

TEST(ConvertValue, RealsTruncateTowardZero) {
  const StoredValue minus27 = Stored(bftDouble, -2.7);
  EXPECT_EQ(ConvertedTo<std::int32_t>(minus27, bftSignedInt32), -2);
  // The whole part gives the day and the fraction the time, and both keep the sign: -0.7 of
  // 86400000 milliseconds is -60480000.
  const TQDBDateTime dateTime = ConvertedTo<TQDBDateTime>(minus27, bftDateTime);
  EXPECT_EQ(dateTime.Date, -2);
  EXPECT_EQ(dateTime.Time, -60480000);
  // A real turned into a time is reduced to one day: 90000000 - 86400000 = 3600000, with the
  // fraction dropped. The remainder keeps the sign of the source, as the next line shows.
  EXPECT_EQ(ConvertedTo<std::int32_t>(Stored(bftDouble, 90000000.5), bftTime), 3600000);
  EXPECT_EQ(ConvertedTo<std::int32_t>(Stored(bftDouble, -90000000.5), bftTime), -3600000);
  EXPECT_EQ(ConvertedTo<std::int32_t>(Stored(bftDouble, 693594.75), bftDate), 693594);
  // Truncation comes first and the cut to the low byte second: 257.9 becomes 257, which is 0x101,
  // and its low byte is 1.
  EXPECT_EQ(ConvertedTo<std::uint8_t>(Stored(bftCurrency, 257.9), bftUnsignedInt8), 1);
  EXPECT_EQ(ConvertedTo<float>(Stored(bftDouble, 0.1), bftSingle), 0.1f);
  // Currency is stored as a double, so the extended value is rounded to double precision and not
  // to four decimals. The four decimals appear only when currency becomes text.
  EXPECT_EQ(ConvertedTo<double>(Stored(bftExtended, 1.0L / 3), bftCurrency), 1.0 / 3);
  // A double just above the largest single still rounds down to it.
  const float maxSingle = std::numeric_limits<float>::max();
  // The excess of one part in 10^9 is far below half the spacing of singles at this size, so
  // rounding gives the maximum and no overflow. The 1e300 in the failing cases has no such
  // neighbour.
  EXPECT_EQ(ConvertedTo<float>(Stored(bftDouble, static_cast<double>(maxSingle) * (1 + 1e-9)), bftSingle), maxSingle);
}

TEST(ConvertValue, RealsAndCurrencyAsText) {
  // Reals are written with up to 15 significant digits, which is why the error of 0.1f shows and
  // that of the double 0.1 does not. Currency is rounded to four decimals and loses trailing
  // zeros, so 0.00004 ends up as "0".
  const struct {
    StoredValue Source;
    std::string Text;
  } cases[] = {
      {Stored(bftSingle, 0.1f), "0,100000001490116"},  // widened first, with its binary error
      {Stored(bftDouble, 0.1), "0,1"},
      {Stored(bftDouble, 1e15), "1E15"},
      {Stored(bftExtended, 1e4000L), "1E4000"},
      {Stored(bftExtended, 1.0L / 3), "0,333333333333333"},
      {Stored(bftCurrency, 1.5), "1,5"},
      {Stored(bftCurrency, -1234.56789), "-1234,5679"},
      {Stored(bftCurrency, 1.23456), "1,2346"},  // four decimals
      {Stored(bftCurrency, 0.00004), "0"},
      {Stored(bftCurrency, 922337203685477.0), "922337203685477"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertedText(c.Source), c.Text);
    // The wide result must be the same text, character for character, as the ANSI one.
    EXPECT_EQ(TQDBConvertedValue(c.Source.View(), bftWideVarchar).WideText(), plat::AnsiToWide(c.Text));
  }
  // Blanks around a real are accepted, as is an exponent. Reals read '.' whatever the locale,
  // while currency in the next line reads ','.
  EXPECT_EQ(ConvertedTo<double>(StoredText(bftVarchar, " -1.5e2 "), bftDouble), -150);
  EXPECT_EQ(ConvertedTo<double>(StoredText(bftVarchar, "1,25"), bftCurrency), 1.25);
  EXPECT_EQ(ConvertedTo<double>(StoredText(bftVarchar, "1.5"), bftDouble), 1.5);
}

TEST(ConvertValue, DatesAndTimes) {
  // 693594 is the distance between the engine's day numbers and those of plat::EncodeDate, so
  // 45356 there is 738950 here.
  constexpr std::int32_t march5th2024 = 693594 + 45356;  // 2024-03-05 as a day number
  // The remaining expectations are built on this constant, so the test stops here if it is wrong.
  ASSERT_EQ(StampDateToDateTime(march5th2024), plat::EncodeDate(2024, 3, 5));
  EXPECT_EQ(ConvertedTo<std::int32_t>(StoredText(bftVarchar, "2024-03-05"), bftDate), march5th2024);
  // The time of day is dropped when a full stamp is read as a date.
  EXPECT_EQ(ConvertedTo<std::int32_t>(StoredText(bftVarchar, "2024-03-05 18:00:00"), bftDate), march5th2024);
  EXPECT_EQ(ConvertedTo<std::int32_t>(StoredText(bftChar, "05.03.2024"), bftDate), march5th2024);
  EXPECT_EQ(ConvertedTo<std::int32_t>(StoredWide(bftWideChar, u"05.03.2024"), bftDate), march5th2024);
  // 12 * 3600000 + 30 * 60000 + 15 * 1000 = 45015000 milliseconds.
  EXPECT_EQ(ConvertedTo<std::int32_t>(StoredText(bftVarchar, "12:30:15"), bftTime), 45015000);
  const TQDBDateTime stamp = ConvertedTo<TQDBDateTime>(StoredText(bftVarchar, "2024-03-05 12:30:15"), bftDateTime);
  EXPECT_EQ(stamp.Date, march5th2024);
  EXPECT_EQ(stamp.Time, 45015000);

  EXPECT_EQ(ConvertedText(Stored(bftDate, march5th2024)), "05.03.2024");
  EXPECT_EQ(ConvertedText(Stored(bftTime, std::int32_t{45015000})), "12:30:15");
  EXPECT_EQ(ConvertedText(Stored(bftDateTime, TQDBDateTime{march5th2024, 45015000})), "05.03.2024 12:30:15");
  // At midnight the time part is left out of the text.
  EXPECT_EQ(ConvertedText(Stored(bftDateTime, TQDBDateTime{march5th2024, 0})), "05.03.2024");

  // The empty date and the time 0 are no text and false.
  EXPECT_EQ(ConvertedText(Stored(bftDate, EmptyDate)), "");
  EXPECT_EQ(ConvertedTo<std::uint16_t>(Stored(bftDate, EmptyDate), bftLogical), 0);
  EXPECT_EQ(ConvertedText(Stored(bftTime, std::int32_t{0})), "");
  EXPECT_EQ(ConvertedText(Stored(bftDateTime, TQDBDateTime{EmptyDate, 0})), "");
  EXPECT_EQ(ConvertedTo<std::uint16_t>(Stored(bftDateTime, TQDBDateTime{EmptyDate, 0}), bftLogical), 0);

  // A time becomes a date-time on the empty date, which has no text unless the time is 0.
  const TQDBDateTime fromTime = ConvertedTo<TQDBDateTime>(Stored(bftTime, std::int32_t{5}), bftDateTime);
  EXPECT_EQ(fromTime.Date, EmptyDate);
  EXPECT_EQ(fromTime.Time, 5);

  // 43200000 milliseconds is half a day, so the real value is the day number plus 0.5. It is exact
  // even in a single. Integers get the day alone and bftTime the milliseconds alone.
  const StoredValue noon = Stored(bftDateTime, TQDBDateTime{693594, 43200000});
  EXPECT_EQ(ConvertedTo<double>(noon, bftDouble), 693594.5);
  EXPECT_EQ(ConvertedTo<float>(noon, bftSingle), 693594.5f);
  EXPECT_EQ(ConvertedTo<long double>(noon, bftExtended), 693594.5L);
  EXPECT_EQ(ConvertedTo<double>(noon, bftCurrency), 693594.5);
  EXPECT_EQ(ConvertedTo<std::int32_t>(noon, bftSignedInt32), 693594);
  EXPECT_EQ(ConvertedTo<std::int32_t>(noon, bftTime), 43200000);
  // The empty date adds no days to the real value, so only the time is left: 21600000 / 86400000 =
  // 0.25.
  EXPECT_EQ(ConvertedTo<double>(Stored(bftDateTime, TQDBDateTime{EmptyDate, 21600000}), bftDouble), 0.25);
  // A date turned into a time is treated as a plain number reduced to one day, so 86400001 leaves
  // 1. The other way round, below, the number is carried over unchanged.
  EXPECT_EQ(ConvertedTo<std::int32_t>(Stored(bftDate, std::int32_t{86400001}), bftTime), 1);
  EXPECT_EQ(ConvertedTo<std::int32_t>(Stored(bftTime, std::int32_t{5}), bftDate), 5);
}

TEST(ConvertValue, TextToLogicalAndLogicalToText) {
  for (const char* text : {"true", "TRUE", "True", "1"})
    EXPECT_EQ(ConvertedTo<std::uint16_t>(StoredText(bftVarchar, text), bftLogical), LogicalTrue) << text;
  // Text other than "1" or "true" in any case of letters is false and raises no error. Unlike with
  // reals, a leading blank is not skipped, so " 1" is false.
  for (const char* text : {"yes", "2", "", " 1", "T"})
    EXPECT_EQ(ConvertedTo<std::uint16_t>(StoredText(bftVarchar, text), bftLogical), 0) << text;
  EXPECT_EQ(ConvertedTo<std::uint16_t>(StoredWide(bftWideClob, u"true"), bftLogical), LogicalTrue);

  EXPECT_EQ(ConvertedText(Stored(bftLogical, std::uint16_t{1})), "True");
  EXPECT_EQ(ConvertedText(Stored(bftLogical, std::uint16_t{0})), "False");
  // A nonzero logical value counts as 1 when it becomes a number, whatever is stored. Only logical
  // to logical keeps the stored 7.
  EXPECT_EQ(ConvertedTo<std::int32_t>(Stored(bftLogical, std::uint16_t{7}), bftSignedInt32), 1);
  EXPECT_EQ(ConvertedTo<double>(Stored(bftLogical, std::uint16_t{7}), bftDouble), 1.0);
  EXPECT_EQ(ConvertedTo<std::uint16_t>(Stored(bftLogical, std::uint16_t{7}), bftLogical), 7);  // kept as it is
}

TEST(ConvertValue, TextBetweenWidthsAndIntoBlobs) {
  // Going from ANSI to wide and back must lose nothing, which needs a code page that holds these
  // letters. The character U+4E2D further down has no place in it and becomes '?'.
  const std::u16string russian = u"Щи да каша";
  const std::string ansi = plat::WideToAnsi(russian);
  EXPECT_EQ(TQDBConvertedValue(StoredText(bftVarchar, ansi).View(), bftWideChar).WideText(), russian);
  EXPECT_EQ(ConvertedText(StoredWide(bftWideVarchar, russian), bftChar), ansi);
  EXPECT_EQ(ConvertedText(StoredWide(bftWideVarchar, u"a\u4E2Db")), "a?b");  // not in the code page

  // A BLOB made from text includes the terminating zero: 2 characters and the zero are 3 bytes,
  // and for wide text 3 * 2 = 6. The explicit lengths keep std::string from stopping at the first
  // zero byte.
  const TQDBConvertedValue ansiBlob(StoredText(bftVarchar, "ab").View(), bftBlob);
  EXPECT_EQ(std::string(static_cast<const char*>(ansiBlob.Data()), ansiBlob.Size()), std::string("ab\0", 3));
  const TQDBConvertedValue wideBlob(StoredWide(bftWideVarchar, u"ab").View(), bftBlob);
  EXPECT_EQ(std::string(static_cast<const char*>(wideBlob.Data()), wideBlob.Size()), std::string("a\0b\0\0\0", 6));
}

// The first Characters characters of a longer text as a CLOB (ANSI or wide), so that
// a read past its size shows in the result.
TQDBValueView ClobOf(TQDBBaseFieldType Type, std::int32_t Characters) {
  // The arrays are static because the returned view only points at them.
  static const char ansi[] = "12.5 and more";
  static const char16_t wide[] = u"12.5 and more";
  // The size of a view is counted in bytes, so a wide CLOB needs twice the number of characters.
  return Type == bftClob ? TQDBValueView{ansi, Characters, Type, false}
                         : TQDBValueView{wide, Characters * 2, Type, false};
}

TEST(ConvertValue, ClobsAreReadWithinTheirSize) {
  // A CLOB carries no terminating zero; its size bounds every read, whatever the target.
  for (TQDBBaseFieldType type : {bftClob, bftWideClob}) {
    SCOPED_TRACE(Name(type));
    const int width = type == bftClob ? 1 : 2;
    EXPECT_EQ(std::string(TQDBConvertedValue(ClobOf(type, 4), bftVarchar).AnsiText()), "12.5");
    EXPECT_EQ(TQDBConvertedValue(ClobOf(type, 4), bftWideChar).WideText(), u"12.5");
    // The four characters and an added terminating zero make 5 units, which is 5 bytes for ANSI
    // and 10 for wide text.
    EXPECT_EQ(TQDBConvertedValue(ClobOf(type, 4), bftBlob).Size(), 5 * width);
    EXPECT_EQ(TQDBConvertedValue(ClobOf(type, 4), bftDouble).View().Load<double>(), 12.5);
    // Two characters give "12". A parser running on would meet ".5 and more" and fail instead of
    // returning 12.
    EXPECT_EQ(TQDBConvertedValue(ClobOf(type, 2), bftSignedInt32).View().Load<std::int32_t>(), 12);
    EXPECT_EQ(TQDBConvertedValue(ClobOf(type, 2), bftSignedInt64).View().Load<std::int64_t>(), 12);
    EXPECT_EQ(TQDBConvertedValue(ClobOf(type, 1), bftLogical).View().Load<std::uint16_t>(), LogicalTrue);
  }
  // To ANSI text a CLOB of known size is taken whole, zero bytes and all.
  EXPECT_EQ(ConvertedText(StoredText(bftClob, std::string("a\0b", 3))), std::string("a\0b", 3));
  // Unknown size: the text runs to its zero.
  const char text[] = "xyz";
  EXPECT_EQ(ConvertedText(StoredValue{bftClob, ""}), "");
  // A size of -1 marks the length as unknown.
  EXPECT_EQ(std::string(TQDBConvertedValue(TQDBValueView{text, -1, bftClob, false}, bftVarchar).AnsiText()), "xyz");
}

TEST(ConvertValue, ResultsLieInNewEngineBuffers) {
  const TQDBValueBuffer wide = ConvertValue(StoredText(bftVarchar, "ab").View(), bftWideVarchar);
  EXPECT_EQ(wide.Size(), 6);
  EXPECT_EQ(std::string(static_cast<const char*>(wide.Data()), 6), std::string("a\0b\0\0\0", 6));
  // The buffer comes from the engine's memory manager, which must know it by its address and
  // report the exact size: 3 characters of 2 bytes.
  EXPECT_EQ(MemoryManager.GetMemoryBufferSize(wide.Data()), 6);

  // The copy stops at the first zero inside the given text, so "ab" and a terminator remain. A
  // CLOB of known size converted to ANSI text differs, as it keeps its zero bytes.
  const TQDBValueBuffer text = CopyValueToNewBuffer(std::string_view("ab\0cd", 5));
  EXPECT_EQ(text.Size(), 3);
  EXPECT_EQ(std::string(static_cast<const char*>(text.Data()), 3), std::string("ab\0", 3));
  // The wide copy stops at its first zero as well: 'x' and the terminator take 2 * 2 = 4 bytes.
  const TQDBValueBuffer wideText = CopyValueToNewBuffer(std::u16string_view(u"x\0y", 3));
  EXPECT_EQ(wideText.Size(), 4);
  const std::int64_t value = -5;
  // Here the number of bytes to copy follows from the storage type, so the pointer must lead to a
  // full value of that type.
  const TQDBValueBuffer fixed = CopyValueToNewBuffer(bftSignedInt64, &value);
  EXPECT_EQ(fixed.Size(), 8);
  EXPECT_EQ(std::memcmp(fixed.Data(), &value, 8), 0);
}

}  // namespace
}  // namespace qdb
