/*
 * Builds two fixed presets, each on its first use, and hands out constant references that stay
 * good until the process ends. Texts outside ASCII are written as UTF-16 literals and pass through
 * WideToAnsi, so they come out in the engine code page. Both presets convert at least one text, so
 * the code page has to be selected before either is first asked for.
 */
#include "platform/text/FormatSettings.h"

#include <string_view>

#include "platform/text/CodePage.h"

namespace plat {

namespace {

// Keeps the order of the names, which callers index by month or weekday. N is given at the call
// because it cannot be deduced from a braced list. Too many names do not compile, but too few
// leave empty strings at the end.
template <size_t N>
std::array<std::string, N> AnsiNames(const std::array<std::u16string_view, N>& names) {
  std::array<std::string, N> result;
  for (size_t i = 0; i < N; ++i) result[i] = WideToAnsi(names[i]);
  return result;
}

TFormatSettings MakeRussian() {
  // CurrencyFormat 3 with two decimals writes five as "5,00 р.". The quotes in LongDateFormat keep
  // "г." from being read as format letters. Day names start with Sunday, so index 0 is "Вс"
  // although the Russian week begins on Monday. With a century window of 50, the two-digit years
  // read in 2024 run from 1974 to 2073.
  return TFormatSettings{
      .DecimalSeparator = ',',
      .ThousandSeparator = WideToAnsi(u"\u00A0")[0],  // no-break space
      .CurrencyString = WideToAnsi(u"р."),
      .CurrencyFormat = 3,
      .NegCurrFormat = 8,
      .CurrencyDecimals = 2,
      .DateSeparator = '.',
      .TimeSeparator = ':',
      .ShortDateFormat = "dd.mm.yyyy",
      .LongDateFormat = WideToAnsi(u"d mmmm yyyy 'г.'"),
      .ShortTimeFormat = "h:mm",
      .LongTimeFormat = "h:mm:ss",
      .TimeAMString = "",
      .TimePMString = "",
      .ShortMonthNames = AnsiNames<12>({u"янв", u"фев", u"мар", u"апр", u"май", u"июн", u"июл", u"авг", u"сен",
                                        u"окт", u"ноя", u"дек"}),
      .LongMonthNames = AnsiNames<12>({u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь", u"Июль",
                                       u"Август", u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"}),
      .ShortDayNames = AnsiNames<7>({u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"}),
      .LongDayNames = AnsiNames<7>({u"воскресенье", u"понедельник", u"вторник", u"среда", u"четверг", u"пятница",
                                    u"суббота"}),
      .TwoDigitYearCenturyWindow = 50,
  };
}

TFormatSettings MakeInvariant() {
  // Minutes are written "nn" here, which does not depend on the letter before it, while the "mm"
  // of the Russian time formats means minutes only because it follows "h".
  return TFormatSettings{
      .DecimalSeparator = '.',
      .ThousandSeparator = ',',
      .CurrencyString = WideToAnsi(u"\u00A4"),  // generic currency sign
      .CurrencyFormat = 0,
      .NegCurrFormat = 0,
      .CurrencyDecimals = 2,
      .DateSeparator = '/',
      .TimeSeparator = ':',
      .ShortDateFormat = "mm/dd/yyyy",
      .LongDateFormat = "dddd, dd mmmm yyyy",
      .ShortTimeFormat = "hh:nn",
      .LongTimeFormat = "hh:nn:ss",
      .TimeAMString = "AM",
      .TimePMString = "PM",
      .ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      .LongMonthNames = {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                         "October", "November", "December"},
      .ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
      .LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
      .TwoDigitYearCenturyWindow = 50,
  };
}

}  // namespace

const TFormatSettings& TFormatSettings::Russian() {
  static const TFormatSettings settings = MakeRussian();
  return settings;
}

const TFormatSettings& TFormatSettings::Invariant() {
  static const TFormatSettings settings = MakeInvariant();
  return settings;
}

const TFormatSettings& FormatSettings() { return TFormatSettings::Russian(); }

}  // namespace plat
