// The date-function node: the current date and time from the clock a test replaces,
// TODATE and TOSTRING by a format (1899-12-30 read by a date format stays a date),
// EXTRACT, and the unknown-operator errors of value and type.

#include "engine/sql/nodes/QDBExprNodeDateFunction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "tests/engine/sql/nodes/FunctionNodes.h"
#include "tests/support/ManualClock.h"

namespace qdb {
namespace {

using namespace qdb::test;
using DateFn = TQDBExprNodeDateFunction;

// The engine's day number of a calendar date (1 is 0001-01-01).
std::int32_t Day(int Year, int Month, int DayOfMonth) {
  // EncodeDate counts days from 1899-12-30, which it encodes as 0, so DateDelta moves the origin
  // to the engine's. That date itself becomes 693594, the number expected in the TODATE test
  // below.
  return plat::DateDelta + static_cast<std::int32_t>(plat::EncodeDate(Year, Month, DayOfMonth));
}

NodePtr ToDate(NodePtr Text, const char* Format) { return std::make_unique<DateFn>(doTODATE, std::move(Text), Format); }
NodePtr ToText(NodePtr Date, const char* Format) { return std::make_unique<DateFn>(doTOSTRING, std::move(Date), Format); }
NodePtr Extract(TQDBDateTimeExtractField Field, NodePtr Source) {
  return std::make_unique<DateFn>(doEXTRACT, Field, std::move(Source));
}

TEST(DateFunctionNode, CurrentDateAndTimeComeFromTheClockAtEveryEvaluation) {
  ManualClock clock;
  clock.LocalDateTime = plat::EncodeDate(2026, 12, 12) + plat::EncodeTime(17, 30, 15, 250);
  // The time part is milliseconds since midnight; 17:30:15.250 gives 63015 seconds and so
  // 63015250. The node has to recover this exactly from the clock's fraction of a day.
  const std::int32_t today = Day(2026, 12, 12), now = ((17 * 60 + 30) * 60 + 15) * 1000 + 250;
  DateFn sysdate(doSYSDATE), date(doCURRENT_DATE), time(doCURRENT_TIME);
  EXPECT_EQ(TypeOf(sysdate), "DATETIME");
  EXPECT_EQ(TypeOf(date), "DATE");
  EXPECT_EQ(TypeOf(time), "TIME");
  EXPECT_EQ(ValueOf(sysdate), "DATETIME " + std::to_string(today) + "/" + std::to_string(now));
  EXPECT_EQ(ValueOf(date), "DATE " + std::to_string(today));
  EXPECT_EQ(ValueOf(time), "TIME " + std::to_string(now));
  // The same three nodes are evaluated again, so a value cached from the first round would show up
  // here. At midnight the date-time keeps its type, with a time part of 0.
  clock.LocalDateTime = plat::EncodeDate(2027, 1, 1);
  EXPECT_EQ(ValueOf(sysdate), "DATETIME " + std::to_string(Day(2027, 1, 1)) + "/0");
  EXPECT_EQ(ValueOf(date), "DATE " + std::to_string(Day(2027, 1, 1)));
  EXPECT_EQ(ValueOf(time), "TIME 0");
  EXPECT_EQ(sysdate.GetDataSize(), 0);
}

TEST(DateFunctionNode, TextToDateTakesTheTypeOfItsFormat) {
  const std::string day = std::to_string(Day(2026, 12, 12));
  // The declared type follows from the parts named in the format, because the parsed number alone
  // cannot tell 1899-12-30 from midnight: both are 0. 13:45 is 825 minutes, or 49500000 ms. With a
  // format of both parts the node declares DATETIME, yet a midnight value comes out as a plain
  // DATE, so callers must look at the value's own type. In the last row YYYY takes the first four
  // characters, 12/1, and fails on them.
  RunCases({
      {"a date", [] { return ToDate(TextConst("2026-12-12"), "YYYY-MM-DD"); }, "DATE", "DATE " + day},
      {"1899-12-30 stays a date", [] { return ToDate(TextConst("1899-12-30"), "YYYY-MM-DD"); }, "DATE",
       "DATE 693594"},
      {"a time", [] { return ToDate(TextConst("13:45"), "HH24:NN"); }, "TIME", "TIME 49500000"},
      {"midnight", [] { return ToDate(TextConst("00:00"), "HH24:NN"); }, "TIME", "TIME 0"},
      {"a date and a time", [] { return ToDate(TextConst("2026-12-12 13:45"), "YYYY-MM-DD HH24:NN"); }, "DATETIME",
       "DATETIME " + day + "/49500000"},
      {"a date at midnight", [] { return ToDate(TextConst("2026-12-12 00:00"), "YYYY-MM-DD HH24:NN"); }, "DATETIME",
       "DATE " + day},
      {"null", [] { return ToDate(NullConst(bftVarchar), "YYYY-MM-DD"); }, "DATE", "null"},
      {"text that does not fit", [] { return ToDate(TextConst("12/12/2026"), "YYYY-MM-DD"); }, "DATE",
       "other: '12/1' is not a valid integer value"},
  });
}

TEST(DateFunctionNode, DateToTextByItsFormat) {
  // Day 0 lies one before the first valid day, 0001-01-01. The error reports it relative to
  // 1899-12-30, hence 0 - 693594 = -693594.
  RunCases({
      {"a date", [] { return ToText(DateConst(Day(2026, 3, 1)), "DD.MM.YYYY"); }, "STRING", "STRING 01.03.2026"},
      {"a date-time", [] { return ToText(DateTimeConst(Day(2026, 3, 1), 49500000), "YYYY-MM-DD HH24:NN"); },
       "STRING", "STRING 2026-03-01 13:45"},
      {"null", [] { return ToText(NullConst(bftDate), "YYYY"); }, "STRING", "null"},
      {"a day outside the calendar", [] { return ToText(DateConst(0), "YYYY"); }, "STRING",
       Error(30135, "Date-time value -693594 lies outside the years 1 to 9999")},
  });
  // TOSTRING reports a text size, here the 10 characters that DD.MM.YYYY produces, while TODATE
  // yields no text and reports 0.
  EXPECT_EQ(ToText(DateConst(1), "DD.MM.YYYY")->GetDataSize(), 10);
  EXPECT_EQ(ToDate(TextConst("1"), "DD.MM.YYYY")->GetDataSize(), 0);
}

TEST(DateFunctionNode, ExtractGivesAPartAsAWord) {
  const std::int32_t day = Day(2026, 3, 1);
  // 49515000 ms is 13:45:15, so each time field has a different expected number and a mix-up would
  // show. The lambdas capture day by reference, so it must outlive the RunCases call.
  RunCases({
      {"year", [&] { return Extract(dtefYear, DateConst(day)); }, "WORD", "WORD 2026"},
      {"month", [&] { return Extract(dtefMonth, DateConst(day)); }, "WORD", "WORD 3"},
      {"day", [&] { return Extract(dtefDay, DateTimeConst(day, 49500000)); }, "WORD", "WORD 1"},
      {"hour", [&] { return Extract(dtefHour, DateTimeConst(day, 49515000)); }, "WORD", "WORD 13"},
      {"minute", [&] { return Extract(dtefMinute, DateTimeConst(day, 49515000)); }, "WORD", "WORD 45"},
      {"second", [&] { return Extract(dtefSecond, DateTimeConst(day, 49515000)); }, "WORD", "WORD 15"},
      {"null", [&] { return Extract(dtefYear, NullConst(bftDate)); }, "WORD", "null"},
  });
}

TEST(DateFunctionNode, AnotherOperatorIsUnknown) {
  // The constructor accepts an operator the node cannot handle; the error comes only when value or
  // type is asked for. The two paths carry different numbers, 30130 and 30287, which tells them
  // apart.
  DateFn node(doADD);
  EXPECT_EQ(ValueOf(node), Error(30130, "Unknown operator: '+'"));
  EXPECT_EQ(TypeOf(node), Error(30287, "Unknown operator: '+'"));
}

}  // namespace
}  // namespace qdb
