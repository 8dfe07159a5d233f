/*
 * Checks a date formatter that splits a format string into tokens once and then uses them in both
 * directions, to print a date-time and to read one back. The tests begin with the tokens, go on to
 * what is derived from them (the data type and the largest text size), and then cover printing and
 * reading. The last test joins the two directions. Month and day names depend on the format
 * settings, so many cases run with Russian and with invariant settings. Dates are doubles that
 * count days, with the time of day as the fraction.
 */
#include "engine/foundation/text/DateFormater.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/types/QDBDateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/text/CodePage.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

using plat::EncodeDate;
using plat::EncodeTime;
using plat::WideToAnsi;

const plat::TFormatSettings& Rus = plat::TFormatSettings::Russian();
const plat::TFormatSettings& Inv = plat::TFormatSettings::Invariant();

// Serves the errors that are checked by their message alone; those with a native code go through
// EXPECT_QDB_ERROR.
template <class Call>
std::string ConvertError(Call call) {
  return test::MessageOf<plat::EConvertError>(call);
}

TEST(DateFormater, TokenizingTakesTheLongestKeyword) {
  struct Case {
    std::string Format;
    std::string Tokens;
  };
  // Matching goes from left to right and never steps back: "DDDD" gives DDD and a lone D, and the
  // third "Y" of "YYY" becomes text because no keyword is that short. Keywords match in either
  // case but keep their spelling. Neighbouring plain characters join into one text token, while a
  // quoted text stays apart from what follows. A quote of one kind may hold the other kind, and a
  // quote left open runs to the end.
  const Case cases[] = {
      {"DD.MM.YYYY", "1 <dfDD> = 'DD'\r\n2 <dfText> = '.'\r\n3 <dfMM> = 'MM'\r\n4 <dfText> = '.'\r\n"
                     "5 <dfYYYY> = 'YYYY'\r\n"},
      {"'Year' YYYY", "1 <dfText> = 'Year'\r\n2 <dfText> = ' '\r\n3 <dfYYYY> = 'YYYY'\r\n"},
      {"month", "1 <dfMONTH> = 'month'\r\n"},
      {"Hh24:nN", "1 <dfHH24> = 'Hh24'\r\n2 <dfText> = ':'\r\n3 <dfNN> = 'nN'\r\n"},
      {"DDDD", "1 <dfDDD> = 'DDD'\r\n2 <dfD> = 'D'\r\n"},
      {"YYY", "1 <dfYY> = 'YY'\r\n2 <dfText> = 'Y'\r\n"},
      {"AMPMRM", "1 <dfAMPM> = 'AMPM'\r\n2 <dfRM> = 'RM'\r\n"},
      {"\"it's\"''", "1 <dfText> = 'it's'\r\n2 <dfText> = ''\r\n"},
      {"YYYY'open", "1 <dfYYYY> = 'YYYY'\r\n2 <dfText> = 'open'\r\n"},
      {"x-z", "1 <dfText> = 'x-z'\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TDateFormater(c.Format).DebugGetTotenList(), c.Tokens) << c.Format;
}

TEST(DateFormater, DataTypeAndMaximumSize) {
  EXPECT_EQ(TDateFormater("HH24:NN").GetDataType(), aftTime);
  EXPECT_EQ(TDateFormater("DD.MM.YYYY").GetDataType(), aftDate);
  EXPECT_EQ(TDateFormater("DD HH").GetDataType(), aftDateTime);
  // With no date or time keyword to go by, the type falls back to the one that covers both.
  EXPECT_EQ(TDateFormater("'x'").GetDataType(), aftDateTime);

  struct Case {
    std::string Format;
    int Russian, Invariant;
  };
  // Each size is the sum of the longest text per token, one byte per character in the ANSI code
  // page. RM counts 4 because of "VIII", and names count as long as the longest one in the
  // settings, so "DDD" takes 2 in Russian ("Вт") and 3 in English ("Tue").
  const Case cases[] = {
      {"DD-MON-YYYY", 11, 11},
      {"MONTH", 8, 9},   // "Сентябрь", "September"
      {"DAY", 11, 9},    // "воскресенье", "Wednesday"
      {"DDD", 2, 3},
      {"DY", 3, 3},      // up to 366
      {"Q RM YEAR", 1 + 1 + 4 + 1 + 4, 11},
      {"HH12:NN:SS AMPM 'ok'", 2 + 1 + 2 + 1 + 2 + 1 + 2 + 1 + 2, 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TDateFormater(c.Format, Rus).GetStringMaxSize(), c.Russian) << c.Format;
    EXPECT_EQ(TDateFormater(c.Format, Inv).GetStringMaxSize(), c.Invariant) << c.Format;
  }
}

TEST(DateFormater, Printing) {
  const double sample = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);  // a Tuesday
  struct Case {
    std::string Format;
    const plat::TFormatSettings& Settings;
    std::u16string Expected;
  };
  // DY is the day of the year: 31 + 29 + 5 = 65. DW counts from Monday as 1, so this Tuesday is 2
  // and a Sunday is 7.
  const Case cases[] = {
      {"DD.MM.YYYY", Rus, u"05.03.2024"},
      {"YY Q MM M RM", Inv, u"24 1 03 3 III"},
      {"MONTH MON DAY DDD", Rus, u"Март мар вторник Вт"},
      {"MONTH MON DAY DDD", Inv, u"March Mar Tuesday Tue"},
      {"DY DW D", Inv, u"65 2 5"},
      {"HH12 HH H12 H HH24 H24 AMPM", Inv, u"02 02 2 2 14 14 PM"},
      {"NN N SS S", Inv, u"07 7 09 9"},
      {"'Year' YYYY", Inv, u"Year 2024"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::AnsiToWide(TDateFormater(c.Format, c.Settings).ToString(sample)), c.Expected) << c.Format;

  // The 12-hour forms print the hour modulo 12, so noon and midnight show as 00, not as 12.
  const double halfPastNoon = EncodeTime(12, 30, 0, 0);
  EXPECT_EQ(TDateFormater("HH12 H AMPM").ToString(halfPastNoon), "00 0 PM");
  EXPECT_EQ(TDateFormater("HH12 AMPM").ToString(EncodeTime(0, 30, 0, 0)), "00 AM");
  EXPECT_EQ(TDateFormater("DY DW").ToString(EncodeDate(2024, 12, 31)), "366 2");
  EXPECT_EQ(TDateFormater("DW").ToString(EncodeDate(2024, 3, 10)), "7");  // Sunday
}

// Every token over the first and last moments of the calendar fits the size the
// format declares; the values that the stored date-time can hold beyond the calendar,
// and the platform's extremes, are refused with 30135 rather than printed with a
// fifth year digit or as "00.00.0000".
TEST(DateFormater, PrintsOnlyTheCalendarsDatesAndWithinItsMaximumSize) {
  // Each keyword alone, then a format with text.
  std::vector<std::string> formats = {"YYYY", "YY", "YEAR", "Q",    "MONTH", "MON", "MM", "M",  "RM",
                                      "DDD",  "DD", "DAY",  "DY",   "DW",    "D",   "HH12", "HH24", "HH",
                                      "H12",  "H24", "H",   "NN",   "N",     "SS",  "S",  "AMPM"};
  // Makes sure that each entry really is one keyword. A misspelt one would become plain text and
  // pass the size checks without testing anything.
  for (const std::string& keyword : formats)
    ASSERT_EQ(TDateFormater(keyword).DebugGetTotenList(), "1 <df" + keyword + "> = '" + keyword + "'\r\n");
  formats.push_back("DD-MON-YYYY HH24:NN:SS 'text'");
  const double first = EncodeDate(1, 1, 1), last = EncodeDate(9999, 12, 31);
  const double lastMoment = last + EncodeTime(23, 59, 59, 999);
  for (const plat::TFormatSettings* settings : {&Rus, &Inv})
    for (const std::string& format : formats) {
      SCOPED_TRACE(format);
      const TDateFormater formater(format, *settings);
      // Before day zero the fraction still counts forward within the day, so the time is
      // subtracted: the second value is the last millisecond of 1 January of year 1, not a moment
      // of the day before. The 29th of September 2024 is a Sunday and brings in the longest
      // Russian month and day names.
      for (double dt : {first, first - EncodeTime(23, 59, 59, 999), last, lastMoment, EncodeDate(2024, 9, 29)})
        EXPECT_LE(formater.ToString(dt).size(), static_cast<size_t>(formater.GetStringMaxSize())) << dt;
    }

  const std::int32_t smallestStamp = INT32_MIN + plat::DateDelta;  // smaller day numbers have no date-time value
  const double refused[] = {
      first - 1,                                               // 0000-12-31
      last + 1,                                                // 10000-01-01
      last + EncodeTime(23, 59, 59, 999) + 0.6 / plat::MSecsPerDay,  // rounds to 10000-01-01
      QDBDateTimeToDateTime({INT32_MAX, plat::MSecsPerDay - 1}),
      QDBDateTimeToDateTime({smallestStamp, plat::MSecsPerDay - 1}),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(),
      std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  // Formats without a date part refuse these values too, so the range check does not depend on the
  // tokens.
  for (const std::string& format : formats)
    for (double dt : refused)
      EXPECT_EQ(test::Raised([&] { TDateFormater(format, Inv).ToString(dt); }).NativeError, 30135) << format << " " << dt;
  // The last valid day is number 2958465, so one more gives the value in the message.
  EXPECT_QDB_ERROR(TDateFormater("YYYY", Inv).ToString(last + 1), 30135,
                   "Date-time value 2958466 lies outside the years 1 to 9999 - Native error: 30135");
  // The first valid day is -693593, and 1.5 less gives -693594.5. It appears with a comma because
  // the message follows the decimal separator of the Russian settings.
  EXPECT_QDB_ERROR(TDateFormater("YYYY", Rus).ToString(first - 1.5), 30135,
                   "Date-time value -693594,5 lies outside the years 1 to 9999 - Native error: 30135");
}

TEST(DateFormater, ReadingNumbers) {
  struct Case {
    std::string Format, Text;
    double Expected;
  };
  // Text behind the last token is ignored. Two-digit years up to 29 fall in the 2000s, and 30
  // begins the 1900s. A quarter stands for its first month, so 2 gives April and 4 gives October.
  // M and H take one or two digits. The time in 1812 is subtracted because the day number is
  // negative.
  const Case cases[] = {
      {"DD.MM.YYYY", "05.03.2024", EncodeDate(2024, 3, 5)},
      {"DD.MM.YYYY", "05.03.2024 and more", EncodeDate(2024, 3, 5)},
      {"HH24:NN", "07:45", EncodeTime(7, 45, 0, 0)},
      {"DD.MM.YY", "01.01.29", EncodeDate(2029, 1, 1)},
      {"DD.MM.YY", "01.01.30", EncodeDate(1930, 1, 1)},
      {"DD.Q.YYYY", "01.1.2024", EncodeDate(2024, 1, 1)},
      {"DD.Q.YYYY", "01.2.2024", EncodeDate(2024, 4, 1)},
      {"DD.Q.YYYY", "01.4.2024", EncodeDate(2024, 10, 1)},
      {"M/DD/YYYY", "3/05/2024", EncodeDate(2024, 3, 5)},
      {"M/DD/YYYY", "12/05/2024", EncodeDate(2024, 12, 5)},
      {"H:NN", "7:45", EncodeTime(7, 45, 0, 0)},
      {"H:NN", "17:45", EncodeTime(17, 45, 0, 0)},
      {"DD.MM.YYYY HH:NN", "05.03.1812 06:00", EncodeDate(1812, 3, 5) - EncodeTime(6, 0, 0, 0)},
      {"HH24 DD", "10 05", EncodeTime(10, 0, 0, 0)},  // no year or month: a pure time
  };
  for (const Case& c : cases) EXPECT_EQ(TDateFormater(c.Format).ToDate(c.Text), c.Expected) << c.Format << " " << c.Text;
  // The other cases get their expected value from EncodeTime; this one checks the plain number,
  // 7.75 / 24.
  EXPECT_NEAR(TDateFormater("HH24:NN").ToDate("07:45"), 0.3229166, 1e-7);

  // The first two texts hold proper numbers that make no valid date or time, while the next two
  // fail as numbers. In the last one the text ends before the year, which is therefore read as an
  // empty string.
  EXPECT_EQ(ConvertError([] { TDateFormater("DD.MM.YYYY").ToDate("31.02.2024"); }), "Invalid argument to date encode");
  EXPECT_EQ(ConvertError([] { TDateFormater("HH24:NN").ToDate("25:00"); }), "Invalid argument to time encode");
  EXPECT_EQ(ConvertError([] { TDateFormater("DD.MM.YYYY").ToDate("ab.03.2024"); }),
            "'ab' is not a valid integer value");
  EXPECT_EQ(ConvertError([] { TDateFormater("DD.MM.YYYY").ToDate("05.03"); }), "'' is not a valid integer value");
}

TEST(DateFormater, ReadingHalvesOfTheDay) {
  struct Case {
    std::string Text;
    double Expected;
  };
  // An hour of 12 counts as 0 before PM adds its 12 hours, so "12 AM" is midnight and "12 PM" is
  // noon. "00 PM" has to work as well, since that is how ToString prints noon.
  const Case cases[] = {
      {"03 PM", EncodeTime(15, 0, 0, 0)}, {"03 am", EncodeTime(3, 0, 0, 0)},  {"12 PM", EncodeTime(12, 0, 0, 0)},
      {"12 AM", EncodeTime(0, 0, 0, 0)},  {"00 PM", EncodeTime(12, 0, 0, 0)}, {"11 pm", EncodeTime(23, 0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(TDateFormater("HH12 AMPM").ToDate(c.Text), c.Expected) << c.Text;
  // The half of the day may come before the hour, so it can be applied only once both are known.
  EXPECT_EQ(TDateFormater("AMPM HH12").ToDate("PM 03"), EncodeTime(15, 0, 0, 0));
  EXPECT_QDB_ERROR(TDateFormater("HH12 AMPM").ToDate("03 XM"), 30129,
                   "AM/PM word expected, but 'XM' found - Native error: 30129");
  EXPECT_EQ(ConvertError([] { TDateFormater("HH12 AMPM").ToDate("13 PM"); }), "Invalid argument to time encode");
}

TEST(DateFormater, ReadingNames) {
  struct Case {
    std::string Format;
    const plat::TFormatSettings& Settings;
    std::u16string Text;
    double Expected;
  };
  // Names match in either case. A Roman number takes the longest match: "VIII" must not stop at
  // "V" or "VI". Day names, DY and DW are read past here and agree with the date beside them: 4
  // March 2024 is a Monday and day 31 + 29 + 4 = 64.
  const Case cases[] = {
      {"DD MONTH YYYY", Rus, u"05 сентябрь 2024", EncodeDate(2024, 9, 5)},
      {"DD MONTH YYYY", Rus, u"05 МАЙ 2024", EncodeDate(2024, 5, 5)},
      {"DD-MON-YYYY", Inv, u"05-MAR-2024", EncodeDate(2024, 3, 5)},
      {"DD.RM.YYYY", Inv, u"05.ix.2024", EncodeDate(2024, 9, 5)},
      {"DD.RM.YYYY", Inv, u"05.VIII.2024", EncodeDate(2024, 8, 5)},
      {"DD.RM.YYYY", Inv, u"05.XII.2024", EncodeDate(2024, 12, 5)},
      {"DAY DD.MM.YYYY", Rus, u"Понедельник 04.03.2024", EncodeDate(2024, 3, 4)},
      {"DDD DD.MM.YYYY", Inv, u"mon 04.03.2024", EncodeDate(2024, 3, 4)},
      {"DY/DW DD.MM.YYYY", Inv, u"64/1 04.03.2024", EncodeDate(2024, 3, 4)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TDateFormater(c.Format, c.Settings).ToDate(WideToAnsi(c.Text)), c.Expected) << c.Format;

  // The message quotes as many characters as the longest possible name has, which is why words are
  // cut off or run into the next part: 8 for a month here, 3 for a short month, 4 for a Roman
  // number and 9 for an English day.
  EXPECT_EQ(ConvertError([] { TDateFormater("DD MONTH YYYY").ToDate("05 Sentember 2024"); }),
            "Month name expected, but 'Sentembe' found");
  EXPECT_EQ(ConvertError([] { TDateFormater("DD-MON-YYYY", Inv).ToDate("05-Mai-2024"); }),
            "Month name expected, but 'Mai' found");
  EXPECT_EQ(ConvertError([] { TDateFormater("DD.RM.YYYY").ToDate("05.Q.2024"); }),
            "Roman month number expected, but 'Q.20' found");
  EXPECT_EQ(ConvertError([] { TDateFormater("DAY DD", Inv).ToDate("Mittwoch 05"); }),
            "Day name expected, but 'Mittwoch ' found");
}

// What ToString prints, ToDate reads back, for every format that holds a whole date
// and time.
TEST(DateFormater, RoundTrips) {
  const std::u16string formats[] = {
      u"DD.MM.YYYY HH24:NN:SS",      u"DAY, D MONTH YYYY H12:N:S AMPM", u"DDD DD-MON-YY HH:NN:SS AMPM",
      u"YEAR-MM-DD\"T\"HH24:NN:SS", u"DY DW DD.RM.YYYY H24.NN.SS",      u"'Год' YYYY, MONTH DD, HH24:NN:SS",
  };
  // The values hold whole seconds, since none of the formats prints milliseconds. They stay
  // between 1930 and 2029, the range in which a two-digit year comes back unchanged. The value at
  // 12:30 prints as 00:30 PM in the AMPM formats and must still return as half past noon.
  const double values[] = {
      EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0),  EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 0),
      EncodeDate(2000, 2, 29),                            EncodeDate(2024, 9, 15) + EncodeTime(12, 30, 0, 0),
      EncodeDate(1930, 1, 1) + EncodeTime(0, 0, 1, 0),    EncodeDate(2029, 11, 30) + EncodeTime(0, 59, 0, 0),
  };
  for (const plat::TFormatSettings* settings : {&Rus, &Inv}) {
    for (const std::u16string& format : formats) {
      const TDateFormater formater(WideToAnsi(format), *settings);
      for (double value : values) {
        const std::string text = formater.ToString(value);
        // The comparison is exact: reading must build the very same double, not just one close to
        // it.
        EXPECT_EQ(formater.ToDate(text), value) << formater.DebugGetTotenList() << text;
        EXPECT_LE(text.size(), static_cast<size_t>(formater.GetStringMaxSize())) << formater.DebugGetTotenList();
      }
    }
  }
}

}  // namespace
}  // namespace qdb
