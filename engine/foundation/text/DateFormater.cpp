/*
 * Compiles a date format into a list of keyword and text tokens, then walks that list to read a
 * text into a date-time, print one, bound the printed length or pick a field type. Tokenize runs
 * once, in the constructor, and the const methods only read its list. The keyword table and the
 * token enumeration share one order, so a table index is a token type; several lookups and range
 * tests rest on that.
 */
#include "engine/foundation/text/DateFormater.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FloatToText.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IntegerText.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

using plat::TDateTime;

namespace {

// The keywords in the order of TDateFormatType.
constexpr std::array<std::string_view, dfText> kKeywords = {
    "YYYY", "YY",   "YEAR", "Q",   "MONTH", "MON", "MM", "M",  "RM", "DDD", "DD", "DAY", "DY",
    "DW",   "D",    "HH12", "HH24", "HH",   "H12", "H24", "H", "NN", "N",   "SS", "S",   "AMPM",
};

// Five characters, from "MONTH"; it limits how far KeywordAt looks ahead.
constexpr size_t kMaxKeywordLength =
    std::max_element(kKeywords.begin(), kKeywords.end(), [](auto a, auto b) { return a.size() < b.size(); })->size();

// Calendar order matters: printing indexes the table with month - 1, and reading takes the
// position of the match as the month.
constexpr std::array<std::string_view, 12> kRomanMonths = {"I",   "II", "III", "IV", "V",  "VI",
                                                           "VII", "VIII", "IX", "X", "XI", "XII"};

// Whether the value, rounded to the millisecond, lies within the calendar, the only
// dates whose every token fits GetStringMaxSize: a later year prints more than four
// digits, an earlier date decodes to nothing. Large values are refused before the
// rounding, which they would overflow.
bool IsPrintable(TDateTime dt) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused as well.
  if (!(std::fabs(dt) < 1e8)) return false;
  // 9999-12-31 as a day number counting 0001-01-01 as 1.
  static const std::int64_t lastDay = plat::DateDelta + static_cast<std::int64_t>(plat::EncodeDate(9999, 12, 31));
  // The day is taken after rounding, so a moment less than half a millisecond before the end of
  // 9999-12-31 counts as the next day and is refused.
  const std::int64_t day = plat::DateTimeToTimeStamp(dt).Date;
  return day >= 1 && day <= lastDay;
}

// Both range tests rely on the order of TDateFormatType: date tokens run up to dfD, time tokens
// from dfHH12 to dfAMPM, and dfText after them belongs to neither. A new keyword has to go inside
// the right range, in the enumeration and in kKeywords alike.
bool IsDateToken(TDateFormatType type) { return type <= dfD; }
bool IsTimeToken(TDateFormatType type) { return type >= dfHH12 && type <= dfAMPM; }

// The keyword that starts at `at`, the longest first.
std::optional<TDateFormatType> KeywordAt(std::string_view format, size_t at, size_t& length) {
  // Trying long candidates first keeps "MONTH" from being read as "M" plus text; "MMM" becomes MM
  // and then M. On success length holds the matched size, by which the caller advances.
  for (length = std::min(kMaxKeywordLength, format.size() - at); length > 0; --length) {
    const std::string candidate = plat::AnsiUpperCase(format.substr(at, length));
    const auto found = std::find(kKeywords.begin(), kKeywords.end(), candidate);
    if (found != kKeywords.end()) return static_cast<TDateFormatType>(found - kKeywords.begin());
  }
  return std::nullopt;
}

// Measures bytes, not characters, which is what a buffer size needs.
template <class Names>
size_t LongestName(const Names& names) {
  size_t longest = 0;
  for (const auto& name : names) longest = std::max(longest, std::string_view(name).size());
  return longest;
}

// The platform's date formatting for the tokens it has a letter for.
const char* PlatformLetters(TDateFormatType type) {
  // A null result sends ToString to its own formatting. That covers the quarter, Roman month, day
  // of year, day of week, 12-hour and AM/PM tokens, and literal text.
  switch (type) {
    case dfYYYY:
    case dfYEAR: return "yyyy";
    case dfYY: return "yy";
    case dfMONTH: return "mmmm";
    case dfMON: return "mmm";
    case dfMM: return "mm";
    case dfM: return "m";
    case dfDDD: return "ddd";
    case dfDD: return "dd";
    case dfDAY: return "dddd";
    case dfD: return "d";
    case dfHH24: return "hh";
    case dfH24: return "h";
    case dfNN: return "nn";
    case dfN: return "n";
    case dfSS: return "ss";
    case dfS: return "s";
    default: return nullptr;
  }
}

// Reads the parts of a date text from left to right.
class DateTextReader {
public:
  explicit DateTextReader(std::string_view text) : FText(text) {}

  std::string_view Take(size_t count) {
    // FPos can run past the end, because it advances by the full count even when less text was
    // left. Without the clamp substr would then throw out_of_range; with it the piece is empty.
    const std::string_view piece = FText.substr(std::min(FPos, FText.size()), count);
    FPos += count;
    return piece;
  }

  // The next `count` characters as a number.
  int Number(size_t count) { return plat::StrToInt(Take(count)); }

  // One character and up to maxDigits - 1 digits after it, as a number.
  int ShortNumber(size_t maxDigits) {
    // The first character is taken unseen and left to StrToInt to judge; only the following ones
    // must be digits. With maxDigits 2, "7/12" gives 7 and stops at the slash, while "12/7" gives
    // 12.
    size_t count = 1;
    while (count < maxDigits && FPos + count < FText.size() && FText[FPos + count] >= '0' &&
           FText[FPos + count] <= '9')
      ++count;
    return Number(count);
  }

  // The position (from 1) of the longest of the names that the text goes on with,
  // ignoring case; a conversion error naming `what` when none does.
  template <class Names>
  int Name(const Names& names, const char* what) {
    int best = 0;
    size_t bestLength = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string_view name = names[i];
      // Only a strictly longer match replaces the best one, so "VIII" passes through V, VI and VII
      // and ends as 8, and of equally long names the first wins. An empty name never matches. The
      // length test must precede substr, which would shorten the piece or throw.
      if (name.size() > bestLength && FPos + name.size() <= FText.size() &&
          plat::AnsiUpperCase(FText.substr(FPos, name.size())) == plat::AnsiUpperCase(name)) {
        best = static_cast<int>(i) + 1;
        bestLength = name.size();
      }
    }
    if (best == 0) {
      // The excerpt is cut to the longest name that could have stood here, so the message does not
      // quote the whole remaining text.
      const std::string_view found = FText.substr(std::min(FPos, FText.size()), LongestName(names));
      throw plat::EConvertError(std::string(what) + " expected, but '" + std::string(found) + "' found");
    }
    FPos += bestLength;
    return best;
  }

private:
  std::string_view FText;
  size_t FPos = 0;
};

}  // namespace

TDateFormater::TDateFormater(std::string_view DateFormat, const plat::TFormatSettings& Settings)
    : FSettings(Settings) {
  Tokenize(DateFormat);
}

void TDateFormater::Tokenize(std::string_view format) {
  std::string pending;
  // Gathers loose characters into one text token. It must run before any other token is added, or
  // the text would land behind it. The clear is needed because a moved-from string has no
  // specified content.
  auto flushPending = [&] {
    if (!pending.empty()) FDateFormat.push_back({dfText, std::move(pending)});
    pending.clear();
  };
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    size_t length = 0;
    if (c == '\'' || c == '"') {
      flushPending();
      // A quote without a partner takes the rest of the format as text: close becomes
      // format.size() and the loop ends. Quoting is how letters that form keywords stay literal;
      // an unquoted "and" splits into the text "a", N and D.
      const size_t close = std::min(format.find(c, i + 1), format.size());
      FDateFormat.push_back({dfText, std::string(format.substr(i + 1, close - i - 1))});
      i = close + 1;
    } else if (const std::optional<TDateFormatType> keyword = KeywordAt(format, i, length)) {
      flushPending();
      FDateFormat.push_back({*keyword, std::string(format.substr(i, length))});
      i += length;
    } else {
      pending += c;
      ++i;
    }
  }
  flushPending();
}

TDateTime TDateFormater::ToDate(std::string_view str) const {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Stays empty without an AMPM token, and the hour is then used as read. It is applied after the
  // loop because AMPM may stand before or after the hour: 3 with PM becomes 15, 12 with AM becomes
  // 0.
  std::optional<bool> afternoon;
  DateTextReader reader(str);
  for (const TDateFormatToken& token : FDateFormat) {
    switch (token.TokenType) {
      case dfYYYY:
      case dfYEAR: year = reader.Number(4); break;
      case dfYY: {
        const int n = reader.Number(2);
        // Two-digit years pivot at 30: 29 gives 2029 and 30 gives 1930.
        year = n < 30 ? 2000 + n : 1900 + n;
        break;
      }
      // A quarter stands for its first month: 3 gives (3 - 1) * 3 + 1 = 7, July. A month token
      // later in the format overrides it.
      case dfQ: month = (reader.Number(1) - 1) * 3 + 1; break;
      case dfMONTH: month = reader.Name(FSettings.LongMonthNames, "Month name"); break;
      case dfMON: month = reader.Name(FSettings.ShortMonthNames, "Month name"); break;
      case dfRM: month = reader.Name(kRomanMonths, "Roman month number"); break;
      case dfMM: month = reader.Number(2); break;
      case dfM: month = reader.ShortNumber(2); break;
      case dfDD: day = reader.Number(2); break;
      case dfD: day = reader.ShortNumber(2); break;
      // Day names, day of year and day of week are read only to move past them. They must be well
      // formed, but are not checked against the date.
      case dfDDD: reader.Name(FSettings.ShortDayNames, "Day name"); break;
      case dfDAY: reader.Name(FSettings.LongDayNames, "Day name"); break;
      case dfDY: reader.ShortNumber(3); break;
      case dfDW: reader.ShortNumber(1); break;
      case dfHH24: hour = reader.Number(2); break;
      case dfHH12:
      case dfHH:
      case dfH12:
      case dfH24:
      case dfH: hour = reader.ShortNumber(2); break;
      case dfNN: minute = reader.Number(2); break;
      case dfN: minute = reader.ShortNumber(2); break;
      case dfSS: second = reader.Number(2); break;
      case dfS: second = reader.ShortNumber(2); break;
      case dfAMPM: {
        const std::string word(reader.Take(2));
        const std::string upper = plat::AnsiUpperCase(word);
        if (upper != "AM" && upper != "PM") throw EQDBException(30129, "AM/PM word expected, but '%s' found", {word});
        afternoon = upper == "PM";
        break;
      }
      // Literal text is skipped by length and not compared, so "2024/05/01" also reads under
      // YYYY-MM-DD.
      case dfText: reader.Take(token.Text.size()); break;
    }
  }
  // On the 12-hour clock 12 is the first hour of its half of the day.
  if (afternoon) hour = (hour == 12 ? 0 : hour) + (*afternoon ? 12 : 0);
  // A date needs all three parts. If one is missing or zero the date part is 0 and the result
  // carries only the time, as with a format of hours and minutes.
  const TDateTime date = year == 0 || month == 0 || day == 0 ? 0 : plat::EncodeDate(year, month, day);
  return plat::ComposeDateTime(date, plat::EncodeTime(hour, minute, second, 0));
}

std::string TDateFormater::ToString(TDateTime dt) const {
  if (!IsPrintable(dt))
    throw EQDBException(OwnErrorCode::DateOutsideYearRange, "Date-time value %s lies outside the years 1 to 9999",
                        {plat::FloatToStr(dt, FSettings)});
  std::string text;
  for (const TDateFormatToken& token : FDateFormat) {
    if (const char* letters = PlatformLetters(token.TokenType)) {
      // Each keyword gets its own call, so the platform sees one specifier at a time and
      // neighbouring tokens cannot change how it is read.
      text += plat::FormatDateTime(letters, dt, FSettings);
      continue;
    }
    switch (token.TokenType) {
      // Integer division maps months to quarters: May gives (5 + 2) / 3 = 2, December (12 + 2) / 3
      // = 4.
      case dfQ: text += plat::Format("%d", {(plat::DecodeDate(dt).Month + 2) / 3}); break;
      case dfRM: {
        const int month = plat::DecodeDate(dt).Month;
        // Keeps the index from becoming -1 should the decoded month be 0.
        if (month >= 1) text += kRomanMonths[month - 1];
        break;
      }
      case dfDY: {
        const plat::TDateParts date = plat::DecodeDate(dt);
        int dayOfYear = date.Day;
        // Adds the full months before the date's own: 1 March 2024 gives 1 + 31 + 29 = 61.
        for (int m = 1; m < date.Month; ++m) dayOfYear += plat::DaysInMonth(date.Year, m);
        text += plat::Format("%d", {dayOfYear});
        break;
      }
      case dfDW: {
        const int dayOfWeek = plat::DayOfWeek(dt);  // 1 is Sunday
        // Shifts the week to start on Monday: Sunday, 1, gives 6 % 7 + 1 = 7 and Monday, 2, gives
        // 7 % 7 + 1 = 1. A 0 is kept as 0.
        text += plat::Format("%d", {dayOfWeek == 0 ? 0 : (dayOfWeek + 5) % 7 + 1});
        break;
      }
      case dfHH12:
      case dfHH: text += plat::Format("%.2d", {plat::DecodeTime(dt).Hour % 12}); break;
      case dfH12:
      case dfH: text += plat::Format("%d", {plat::DecodeTime(dt).Hour % 12}); break;
      case dfAMPM: text += plat::DecodeTime(dt).Hour >= 12 ? "PM" : "AM"; break;
      default: text += token.Text;  // dfText
    }
  }
  return text;
}

// Gives an upper bound in bytes, not the exact length: DD.MM.YYYY adds up to 2 + 1 + 2 + 1 + 4 =
// 10. It holds for what ToString prints because IsPrintable limits years to four digits. A token
// that can print more than two characters needs its own case here.
std::int32_t TDateFormater::GetStringMaxSize() const {
  size_t size = 0;
  for (const TDateFormatToken& token : FDateFormat) {
    switch (token.TokenType) {
      case dfYYYY:
      case dfYEAR:
      case dfRM: size += 4; break;
      case dfQ: size += 1; break;
      case dfMONTH: size += LongestName(FSettings.LongMonthNames); break;
      case dfMON: size += LongestName(FSettings.ShortMonthNames); break;
      case dfDDD: size += LongestName(FSettings.ShortDayNames); break;
      case dfDAY: size += LongestName(FSettings.LongDayNames); break;
      case dfDY: size += 3; break;
      case dfText: size += token.Text.size(); break;
      // Covers the remaining numeric tokens and AMPM, none of which prints more than two
      // characters.
      default: size += 2;
    }
  }
  return static_cast<std::int32_t>(size);
}

TQDBAdvancedFieldType TDateFormater::GetDataType() const {
  const auto has = [this](bool (*test)(TDateFormatType)) {
    return std::any_of(FDateFormat.begin(), FDateFormat.end(), [test](const auto& t) { return test(t.TokenType); });
  };
  const bool date = has(IsDateToken), time = has(IsTimeToken);
  if (time && !date) return aftTime;
  if (date && !time) return aftDate;
  // Reached with both kinds of token, and also with neither, as for an empty or purely literal
  // format.
  return aftDateTime;
}

std::string TDateFormater::DebugGetTotenList() const {
  std::string list;
  for (size_t i = 0; i < FDateFormat.size(); ++i) {
    const TDateFormatToken& token = FDateFormat[i];
    // dfText has no entry in kKeywords, whose size is dfText itself, so it must be caught before
    // indexing. A first token typed as yyyy is listed as: 1 <dfYYYY> = 'yyyy'.
    const std::string_view name = token.TokenType == dfText ? "Text" : kKeywords[token.TokenType];
    list += plat::Format("%d <df%s> = '%s'\r\n", {static_cast<int>(i + 1), name, token.Text});
  }
  return list;
}

}  // namespace qdb
