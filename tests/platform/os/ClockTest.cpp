#include "platform/os/Clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "tests/support/ManualClock.h"

namespace plat {
namespace {

TEST(Clock, AReplacedClockTakesEverySleepUntilItGoes) {
  TClock& system = Clock();
  {
    qdb::test::ManualClock manual;
    EXPECT_EQ(&Clock(), &manual);
    for (int i = 0; i < 4500; ++i) Clock().Sleep(20);  // returns at once
    EXPECT_EQ(Clock().TickCount(), 90000u);
    EXPECT_EQ(manual.Sleeps, 4500);
  }
  EXPECT_EQ(&Clock(), &system);
}

TEST(Clock, TheSystemClockSleepsAndNeverGoesBack) {
  const std::uint64_t before = Clock().TickCount();
  Clock().Sleep(5);
  const std::uint64_t after = Clock().TickCount();
  EXPECT_GE(after, before + 5);
}

TEST(Clock, AReplacedClockGivesTheDateItWasGiven) {
  qdb::test::ManualClock manual;
  manual.LocalDateTime = EncodeDate(2026, 3, 1) + EncodeTime(13, 45, 30, 250);
  const TDateParts date = DecodeDate(Clock().LocalNow());
  const TTimeParts time = DecodeTime(Clock().LocalNow());
  EXPECT_EQ((std::vector<int>{date.Year, date.Month, date.Day, time.Hour, time.Minute, time.Second, time.MSec}),
            (std::vector<int>{2026, 3, 1, 13, 45, 30, 250}));
}

// The system clock's date is the local calendar's: the day of the C library's local
// time read just before or just after it (a midnight may pass between the reads).
TEST(Clock, TheSystemClockGivesTheLocalDate) {
  const auto localDay = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  };
  const TDateTime before = localDay();
  const TDateTime day = static_cast<double>(DateTimeToTimeStamp(Clock().LocalNow()).Date - DateDelta);
  const TDateTime after = localDay();
  EXPECT_TRUE(day == before || day == after) << day << " " << before << " " << after;
}

}  // namespace
}  // namespace plat
