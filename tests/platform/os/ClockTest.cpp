#include "platform/os/Clock.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace plat
