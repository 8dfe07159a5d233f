/*
 * Writes date-times by a format string and reads them back from text, both guided by the format
 * settings. DateTimeWriter walks the format letter by letter and appends to one output string,
 * calling itself for letters that stand for a format in the settings. DateTimeScanner consumes
 * numbers, separators and day-half markers from left to right without going back, so a second
 * attempt needs a new scanner. The Try functions accept a text only when it is used up to its end,
 * and the raising ones wrap them through ParseOrRaise.
 */
#include "platform/rtl/DateTimeText.h"

#include <algorithm>
#include <optional>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/text/CaseMapping.h"

namespace plat {

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Requires at to be no greater than the text's size, or the subtraction wraps. An empty prefix
// never matches, so an empty marker text in the settings is not found everywhere.
bool StartsWithIgnoringCase(std::string_view text, size_t at, std::string_view prefix) {
  if (prefix.empty() || text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AnsiUpperChar(text[at + i]) != AnsiUpperChar(prefix[i])) return false;
  return true;
}

// Gives an empty name for a number outside the array, such as the month 0 or weekday 0 that a
// value before year 1 decodes to.
template <size_t N>
const std::string& NameOf(const std::array<std::string, N>& names, int oneBased) {
  static const std::string none;
  return oneBased >= 1 && oneBased <= static_cast<int>(N) ? names[oneBased - 1] : none;
}

// Writes one value by a format, decoding the date and the time only when a letter
// needs them (a pure time never has to be a valid date).
class DateTimeWriter {
public:
  DateTimeWriter(TDateTime value, const TFormatSettings& settings) : FValue(value), FSettings(settings) {}

  // Moves the output away and leaves the clock mode as it is, so a writer is meant for one call.
  std::string Write(std::string_view format) {
    AppendFormat(format.empty() ? std::string_view("C") : format, 0);
    return std::move(FOut);
  }

private:
  // The short and long formats may refer to each other ("c" inside a short date
  // format); one level of such reference is followed, no more.
  void AppendFormat(std::string_view format, int level) {
    // Level 0 is the caller's format and level 1 one from the settings; a reference found inside
    // that one prints nothing, which ends formats that name themselves.
    if (level >= 2) return;
    char lastLetter = ' ';
    for (size_t i = 0; i < format.size();) {
      const char starter = format[i++];
      char token = AsciiUpper(starter);
      if (token >= 'A' && token <= 'Z') {
        // An "m" whose previous letter was an hour means minutes. In "hh:mm" the colon is no
        // letter, so the hour is still remembered; afterwards "n" is, and a later "m" is a month
        // again.
        if (token == 'M' && lastLetter == 'H') token = 'N';
        lastLetter = token;
      }
      switch (token) {
        case 'Y': {
          const int count = RunLength(format, i, starter);
          // One or two letters give two digits, three or more give four: 2005 prints as "05" or
          // "2005".
          AppendNumber(count <= 2 ? Date().Year % 100 : Date().Year, count <= 2 ? 2 : 4);
          break;
        }
        case 'M': {
          const int count = RunLength(format, i, starter);
          if (count <= 2) AppendNumber(Date().Month, count);
          else FOut += NameOf(count == 3 ? FSettings.ShortMonthNames : FSettings.LongMonthNames, Date().Month);
          break;
        }
        case 'D': AppendDay(RunLength(format, i, starter), level); break;
        case 'H': {
          const int count = RunLength(format, i, starter);
          // The marker usually stands after the hour, so it has to be looked for before the hour
          // is written.
          if (TwelveHourMarkerFollows(format.substr(i))) FTwelveHourClock = true;
          int hour = Time().Hour;
          // Hour 0 prints as 12, 12 stays 12 and 13 becomes 1.
          if (FTwelveHourClock) hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
          AppendNumber(hour, std::min(count, 2));
          break;
        }
        case 'N': AppendNumber(Time().Minute, std::min(RunLength(format, i, starter), 2)); break;
        case 'S': AppendNumber(Time().Second, std::min(RunLength(format, i, starter), 2)); break;
        case 'Z': AppendNumber(Time().MSec, std::min(RunLength(format, i, starter), 3)); break;
        case 'T':
          // One "t" takes the short time format, a longer run the long one.
          AppendFormat(RunLength(format, i, starter) == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat,
                       level + 1);
          break;
        case 'A': AppendMarker(format, i, starter); break;
        case 'C':
          // Called only to step over the run, so "ccc" prints the date once.
          RunLength(format, i, starter);
          AppendFormat(FSettings.ShortDateFormat, level + 1);
          // At midnight the date stands alone. Milliseconds are not looked at, so a time below one
          // second counts as midnight here.
          if (Time().Hour != 0 || Time().Minute != 0 || Time().Second != 0) {
            FOut += ' ';
            AppendFormat(FSettings.LongTimeFormat, level + 1);
          }
          break;
        // A zero separator character in the settings drops the separator from the output.
        case '/': if (FSettings.DateSeparator != '\0') FOut += FSettings.DateSeparator; break;
        case ':': if (FSettings.TimeSeparator != '\0') FOut += FSettings.TimeSeparator; break;
        case '\'':
        case '"': {
          // Quoted text is copied without its quotes and its letters are not interpreted. When the
          // closing quote is absent, the rest of the format is the text.
          const size_t close = format.find(starter, i);
          const size_t end = close == std::string_view::npos ? format.size() : close;
          FOut.append(format.substr(i, end - i));
          i = close == std::string_view::npos ? end : end + 1;
          break;
        }
        default: FOut += starter;
      }
    }
  }

  // How many times `starter` stands in a row, counting the one just read.
  static int RunLength(std::string_view format, size_t& i, char starter) {
    // Counts only the same character in the same case, so "Yy" is two runs of one. It leaves i on
    // the first character after the run.
    int count = 1;
    while (i < format.size() && format[i] == starter) ++i, ++count;
    return count;
  }

  // An hour is on the 12-hour clock when the next "a" or "h" outside quotes starts
  // one of the markers am/pm, a/p or ampm.
  static bool TwelveHourMarkerFollows(std::string_view rest) {
    bool quoted = false;
    for (size_t i = 0; i < rest.size(); ++i) {
      const char c = AsciiUpper(rest[i]);
      if (c == '\'' || c == '"') quoted = !quoted;
      if (quoted) continue;
      // Another hour comes before a marker, so the marker belongs to that one: in "h:nn h:nn am"
      // the first hour prints on the 24-hour clock.
      if (c == 'H') return false;
      // The first "a" settles it, so a day name such as "aaa" ahead of a marker gives false.
      if (c == 'A')
        return StartsWithIgnoringCase(rest, i, "AM/PM") || StartsWithIgnoringCase(rest, i, "A/P") ||
               StartsWithIgnoringCase(rest, i, "AMPM");
    }
    return false;
  }

  void AppendDay(int count, int level) {
    // For one or two letters the count is the least number of digits: day 5 prints as "5" or "05".
    // Five letters and more hand over to a date format of the settings, one level deeper.
    switch (count) {
      case 1:
      case 2: AppendNumber(Date().Day, count); break;
      case 3: FOut += NameOf(FSettings.ShortDayNames, DayOfWeek(FValue)); break;
      case 4: FOut += NameOf(FSettings.LongDayNames, DayOfWeek(FValue)); break;
      case 5: AppendFormat(FSettings.ShortDateFormat, level + 1); break;
      default: AppendFormat(FSettings.LongDateFormat, level + 1);
    }
  }

  // am/pm and a/p print as written, ampm prints the settings' texts; aaa and aaaa are
  // the short and long day names.
  void AppendMarker(std::string_view format, size_t& i, char starter) {
    // The starter has been read already, so the marker begins one character back, and each branch
    // sets i from here to just past its marker.
    const size_t at = i - 1;
    const bool afternoon = Time().Hour >= 12;
    if (StartsWithIgnoringCase(format, at, "AM/PM")) {
      // Copied from the format itself to keep its case: offset 0 holds "am", offset 3 holds "pm".
      FOut.append(format.substr(afternoon ? at + 3 : at, 2));
      i = at + 5;
      FTwelveHourClock = true;
    } else if (StartsWithIgnoringCase(format, at, "A/P")) {
      FOut += format[afternoon ? at + 2 : at];
      i = at + 3;
      FTwelveHourClock = true;
    } else if (StartsWithIgnoringCase(format, at, "AMPM")) {
      FOut += afternoon ? FSettings.TimePMString : FSettings.TimeAMString;
      i = at + 4;
      FTwelveHourClock = true;
    } else if (StartsWithIgnoringCase(format, at, "AAAA")) {
      // Has to be tested before "aaa", which would match the first three of these letters and
      // leave the fourth behind.
      FOut += NameOf(FSettings.LongDayNames, DayOfWeek(FValue));
      i = at + 4;
    } else if (StartsWithIgnoringCase(format, at, "AAA")) {
      FOut += NameOf(FSettings.ShortDayNames, DayOfWeek(FValue));
      i = at + 3;
    } else {
      // An "a" that begins no marker is printed as it is, and i already stands after it.
      FOut += starter;
    }
  }

  // The precision is a minimum: 5 with two digits gives "05", while a longer number is not cut.
  void AppendNumber(int value, int digits) { FOut += Format("%.*d", {digits, value}); }

  const TDateParts& Date() {
    if (!FDate) FDate = DecodeDate(FValue);
    return *FDate;
  }

  const TTimeParts& Time() {
    if (!FTime) FTime = DecodeTime(FValue);
    return *FTime;
  }

  TDateTime FValue;
  // A reference, like the one in the scanner, so the settings must outlive the object.
  const TFormatSettings& FSettings;
  std::string FOut;
  std::optional<TDateParts> FDate;
  std::optional<TTimeParts> FTime;
  // Once set it stays set, also in nested formats, so hours after a marker print on the 12-hour
  // clock too.
  bool FTwelveHourClock = false;
};

// Reads dates and times from text, part by part, from a position that only advances.
class DateTimeScanner {
public:
  DateTimeScanner(std::string_view text, const TFormatSettings& settings) : FText(text), FSettings(settings) {}

  bool AtEnd() const { return FPos >= FText.size(); }

  // Fails without touching date, but the position may have moved by then.
  bool ScanDate(TDateTime& date) {
    Number n1, n2, n3;
    if (!ScanNumber(n1) || !ScanChar(FSettings.DateSeparator) || !ScanNumber(n2)) return false;
    int year, month, day;
    const DateOrder order = OrderOf(FSettings.ShortDateFormat);
    if (ScanChar(FSettings.DateSeparator)) {
      if (!ScanNumber(n3)) return false;
      // "3/4/2024" is March 4th in month-first order and April 3rd in day-first order; only in
      // year-first order does the year come from the first number.
      const Number yearPart = order == DateOrder::YMD ? n1 : n3;
      year = yearPart.Value;
      month = order == DateOrder::DMY ? n2.Value : order == DateOrder::MDY ? n1.Value : n2.Value;
      day = order == DateOrder::DMY ? n1.Value : order == DateOrder::MDY ? n2.Value : n3.Value;
      // The digits typed decide, not the value: "05" gets a century, "005" is the year 5.
      if (yearPart.Digits <= 2) year = WithCentury(year);
    } else {
      // Two numbers are a day and a month of the current year. Year-first order reads them month
      // first, as MDY does.
      year = CurrentYear();
      month = order == DateOrder::DMY ? n2.Value : n1.Value;
      day = order == DateOrder::DMY ? n1.Value : n2.Value;
    }
    // One separator after a full date is accepted, and blanks are skipped so that AtEnd can hold.
    ScanChar(FSettings.DateSeparator);
    ScanBlanks();
    return TryEncodeDate(year, month, day, date);
  }

  bool ScanTime(TDateTime& time) {
    // The marker may stand before the hour or after the time; the second place is tried only when
    // the first had none.
    int baseHour = ScanDayHalf();
    if (baseHour >= 0) ScanBlanks();
    Number hour, minute, second, msec;
    if (!ScanNumber(hour)) return false;
    if (ScanChar(FSettings.TimeSeparator)) {
      if (!ScanNumber(minute)) return false;
      if (ScanChar(FSettings.TimeSeparator)) {
        if (!ScanNumber(second)) return false;
        // The digits are a count of milliseconds, not a decimal fraction: ".5" is 5 ms and ".500"
        // is 500 ms.
        if (ScanChar(FSettings.DecimalSeparator) && !ScanNumber(msec)) return false;
      }
    }
    if (baseHour < 0) baseHour = ScanDayHalf();
    if (baseHour >= 0) {
      // With a marker only hours 1 to 12 are valid. The remainder turns 12 AM into 0 and 12 PM
      // into 12, while 3 PM becomes 15.
      if (hour.Value == 0 || hour.Value > 12) return false;
      hour.Value = hour.Value % 12 + baseHour;
    }
    ScanBlanks();
    return TryEncodeTime(hour.Value, minute.Value, second.Value, msec.Value, time);
  }

private:
  enum class DateOrder { MDY, DMY, YMD };

  struct Number {
    int Value = 0;
    int Digits = 0;
  };

  // The first of the letters d, m and y in the short date format decides.
  static DateOrder OrderOf(std::string_view shortDateFormat) {
    for (char c : shortDateFormat) {
      switch (AsciiUpper(c)) {
        case 'D': return DateOrder::DMY;
        case 'M': return DateOrder::MDY;
        case 'Y': return DateOrder::YMD;
      }
    }
    // A format with none of these letters is read month first.
    return DateOrder::MDY;
  }

  int WithCentury(int twoDigitYear) const {
    const int window = FSettings.TwoDigitYearCenturyWindow;
    // The window starts this many years back. In 2025 with a window of 50 it starts at 1975: 80
    // gives 1980, while 30 gives 1930, which is too early and moves to 2030. A window of 0 keeps
    // the current century.
    const int centuryBase = CurrentYear() - window;
    int year = twoDigitYear + centuryBase / 100 * 100;
    if (window > 0 && year < centuryBase) year += 100;
    return year;
  }

  void ScanBlanks() {
    while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
  }

  // Digits after blanks; the platform stops once the number reaches 1000.
  bool ScanNumber(Number& number) {
    ScanBlanks();
    const size_t start = FPos;
    int value = 0;
    // The limit also keeps the value at 9999 or below, so it cannot overflow. "20245" yields 2024
    // and leaves the "5" for the next scan; leading zeros do not bring the limit closer.
    while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9' && value < 1000)
      value = value * 10 + (FText[FPos++] - '0');
    if (FPos == start) return false;
    number = Number{value, static_cast<int>(FPos - start)};
    return true;
  }

  // Blanks are skipped even when the character is not found, so a failed call may still advance to
  // the next visible character.
  bool ScanChar(char c) {
    ScanBlanks();
    if (FPos >= FText.size() || FText[FPos] != c) return false;
    ++FPos;
    return true;
  }

  bool ScanString(std::string_view symbol) {
    if (!StartsWithIgnoringCase(FText, FPos, symbol)) return false;
    FPos += symbol.size();
    return true;
  }

  // 0 for a morning marker, 12 for an afternoon one, -1 for none.
  int ScanDayHalf() {
    // The settings' own text is tried first, then the plain English marker, which is accepted
    // under any settings.
    if (ScanString(FSettings.TimeAMString) || ScanString("AM")) return 0;
    if (ScanString(FSettings.TimePMString) || ScanString("PM")) return 12;
    return -1;
  }

  std::string_view FText;
  const TFormatSettings& FSettings;
  size_t FPos = 0;
};

using TryParse = bool (*)(std::string_view, TDateTime&, const TFormatSettings&);

// Shared by the three raising functions; what completes the message, as in "'x' is not a valid
// date".
TDateTime ParseOrRaise(TryParse parse, std::string_view text, const TFormatSettings& settings, const char* what) {
  TDateTime value = 0;
  if (!parse(text, value, settings)) throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
  return value;
}

}  // namespace

std::string FormatDateTime(std::string_view Format, TDateTime DateTime, const TFormatSettings& Settings) {
  return DateTimeWriter(DateTime, Settings).Write(Format);
}

// Five "d" select the short date format of the settings.
std::string DateToStr(TDateTime Date, const TFormatSettings& Settings) { return FormatDateTime("ddddd", Date, Settings); }

std::string TimeToStr(TDateTime Time, const TFormatSettings& Settings) { return FormatDateTime("tt", Time, Settings); }

std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings) {
  return FormatDateTime("c", DateTime, Settings);
}

bool TryStrToDate(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings) {
  DateTimeScanner scanner(Text, Settings);
  TDateTime date = 0;
  // Text left over after the date is a failure, and Value is then unchanged.
  if (!scanner.ScanDate(date) || !scanner.AtEnd()) return false;
  Value = date;
  return true;
}

bool TryStrToTime(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings) {
  DateTimeScanner scanner(Text, Settings);
  TDateTime time = 0;
  if (!scanner.ScanTime(time) || !scanner.AtEnd()) return false;
  Value = time;
  return true;
}

bool TryStrToDateTime(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings) {
  DateTimeScanner scanner(Text, Settings);
  TDateTime date = 0, time = 0;
  // Accepts a date alone, which means midnight, or a date followed by a time.
  if (scanner.ScanDate(date) && (scanner.AtEnd() || (scanner.ScanTime(time) && scanner.AtEnd()))) {
    Value = ComposeDateTime(date, time);
    return true;
  }
  // Starts over from the first character, since the scanner above may have moved on. "10:30"
  // usually fails as a date at the colon and is read here as a time on day 0.
  return TryStrToTime(Text, Value, Settings);
}

TDateTime StrToDate(std::string_view Text, const TFormatSettings& Settings) {
  return ParseOrRaise(TryStrToDate, Text, Settings, "date");
}

TDateTime StrToTime(std::string_view Text, const TFormatSettings& Settings) {
  return ParseOrRaise(TryStrToTime, Text, Settings, "time");
}

TDateTime StrToDateTime(std::string_view Text, const TFormatSettings& Settings) {
  return ParseOrRaise(TryStrToDateTime, Text, Settings, "date and time");
}

}  // namespace plat
