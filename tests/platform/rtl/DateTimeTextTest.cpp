/*
 * Checks the writing of date-times by format letters and the reading of dates, times and both
 * together from text. One sample moment is written under Russian and invariant settings, which
 * differ in separators, field order, month and day names and day-half texts. Reading is checked
 * against values built with EncodeDate and EncodeTime, and rejected input against the exact
 * message.
 */
#include "platform/rtl/DateTimeText.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Exception.h"
#include "platform/text/CodePage.h"
#include "tests/support/ErrorMessage.h"

namespace plat {
namespace {

using qdb::test::MessageOf;

const TFormatSettings& Rus = TFormatSettings::Russian();
const TFormatSettings& Inv = TFormatSettings::Invariant();

// 2024-03-05 (a Tuesday) 14:07:09.045
TDateTime Sample() { return EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45); }

// Settings is a reference, so the object it names must outlive the row.
struct Written {
  std::string Format;
  const TFormatSettings& Settings;
  std::u16string Expected;
};

TEST(DateTimeText, FormatDateTimeLetters) {
  // A slash stands for the date separator of the settings, hence 5/3/24 and 5.3.24 from one
  // format, while a hyphen is copied as it is. Quoted text is copied without its quotes, and an
  // empty format acts like "c".
  const Written cases[] = {
      {"dd.mm.yyyy", Rus, u"05.03.2024"},
      {"d/m/yy", Inv, u"5/3/24"},
      {"d/m/yy", Rus, u"5.3.24"},
      {"yyyy-mm-dd hh:nn:ss.zzz", Inv, u"2024-03-05 14:07:09.045"},
      {"y z", Inv, u"24 45"},
      {"hh:mm", Inv, u"14:07"},  // m after h is the minute
      {"mmm mmmm ddd dddd", Rus, u"мар Март Вт вторник"},
      {"mmm mmmm ddd dddd", Inv, u"Mar March Tue Tuesday"},
      {"aaa aaaa", Inv, u"Tue Tuesday"},
      {"h:nn am/pm", Inv, u"2:07 pm"},
      {"h:nn A/P", Inv, u"2:07 P"},
      {"hh ampm", Inv, u"02 PM"},
      {"h ampm", Rus, u"2 "},  // the Russian settings have no AM/PM texts
      {"'yyyy' \"mm\" x", Inv, u"yyyy mm x"},
      {"c", Rus, u"05.03.2024 14:07:09"},
      {"", Rus, u"05.03.2024 14:07:09"},
      {"ddddd|dddddd", Rus, u"05.03.2024|5 Март 2024 г."},
      {"t|tt", Rus, u"14:07|14:07:09"},
      {"c", Inv, u"03/05/2024 14:07:09"},
  };
  // The formatted text is in a single-byte code page, so it is widened before comparison with the
  // Unicode literals.
  for (const Written& c : cases) EXPECT_EQ(AnsiToWide(FormatDateTime(c.Format, Sample(), c.Settings)), c.Expected) << c.Format;

  // At exact midnight "c" leaves the time out.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5), Rus), "05.03.2024");
  // On the 12-hour clock hour 0 is written as 12.
  EXPECT_EQ(FormatDateTime("h am/pm", EncodeDate(2024, 3, 5), Inv), "12 am");
  EXPECT_EQ(FormatDateTime("hh:nn", 0.75), "18:00");  // a pure time needs no valid date
}

TEST(DateTimeText, ShortAndLongForms) {
  // With no settings given, the results have the Russian form.
  EXPECT_EQ(DateToStr(Sample()), "05.03.2024");
  EXPECT_EQ(TimeToStr(Sample()), "14:07:09");
  EXPECT_EQ(DateTimeToStr(Sample()), "05.03.2024 14:07:09");
  EXPECT_EQ(DateTimeToStr(Sample(), Inv), "03/05/2024 14:07:09");
}

struct Parsed {
  std::string Text;
  const TFormatSettings& Settings;
  TDateTime Expected;
};

TEST(DateTimeText, DatesInTheOrderOfTheShortFormat) {
  // Blanks around a separator and one separator at the end are accepted. Two-digit years fall in
  // either century, 24 in 2024 and 99 in 1999, and a missing year becomes the current one.
  const Parsed cases[] = {
      {"05.03.2024", Rus, EncodeDate(2024, 3, 5)},
      {" 5 . 3 . 2024 ", Rus, EncodeDate(2024, 3, 5)},
      {"05.03.2024.", Rus, EncodeDate(2024, 3, 5)},
      {"05.03.24", Rus, EncodeDate(2024, 3, 5)},
      {"05.03.99", Rus, EncodeDate(1999, 3, 5)},
      {"05.03", Rus, EncodeDate(CurrentYear(), 3, 5)},
      {"03/05/2024", Inv, EncodeDate(2024, 3, 5)},
      {"3/5", Inv, EncodeDate(CurrentYear(), 3, 5)},
  };
  for (const Parsed& c : cases) EXPECT_EQ(StrToDate(c.Text, c.Settings), c.Expected) << c.Text;

  // Among the refused texts are a day that February lacks, a foreign separator, a missing month
  // and a five-digit year.
  for (std::string bad : {"05.03.2024x", "31.02.2024", "", "05-03-2024", "05.", "05.03.20245"})
    EXPECT_EQ(MessageOf<EConvertError>([&] { StrToDate(bad); }), "'" + bad + "' is not a valid date");
}

TEST(DateTimeText, TimesWithAndWithoutDayHalves) {
  // Missing minutes and seconds count as zero, and milliseconds follow the decimal separator, a
  // comma in Russian. PM turns 2 into 14 but leaves 12 alone, and 12 AM is hour 0. The Russian row
  // shows that PM is understood even where the settings have no text for it.
  const Parsed cases[] = {
      {"14:07:09", Rus, EncodeTime(14, 7, 9, 0)},
      {"14:07:09,045", Rus, EncodeTime(14, 7, 9, 45)},
      {"14", Rus, EncodeTime(14, 0, 0, 0)},
      {"2:07 PM", Inv, EncodeTime(14, 7, 0, 0)},
      {"pm 2:07", Inv, EncodeTime(14, 7, 0, 0)},
      {"12:30 AM", Inv, EncodeTime(0, 30, 0, 0)},
      {"12 PM", Rus, EncodeTime(12, 0, 0, 0)},
  };
  for (const Parsed& c : cases) EXPECT_EQ(StrToTime(c.Text, c.Settings), c.Expected) << c.Text;

  // With a day half the hour must be 1 to 12, so both 0 PM and 13 PM fail.
  for (std::string bad : {"0 PM", "13 PM", "25:00", "14:60", "14:07x", ""})
    EXPECT_EQ(MessageOf<EConvertError>([&] { StrToTime(bad); }), "'" + bad + "' is not a valid time");
}

TEST(DateTimeText, DateAndTimeTogether) {
  EXPECT_EQ(StrToDateTime("05.03.2024 14:07"), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToDateTime("05.03.2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
  // The date is -1 and the time 0.25; before day 0 they combine to -1.25, not -0.75.
  EXPECT_EQ(StrToDateTime("29.12.1899 06:00"), -1.25);
  // The time half is what fails, yet the message quotes the whole text.
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToDateTime("05.03.2024 14:07x"); }),
            "'05.03.2024 14:07x' is not a valid date and time");
}

}  // namespace
}  // namespace plat
