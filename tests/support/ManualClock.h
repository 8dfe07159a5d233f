#pragma once
// ManualClock: a clock for one test. While the object lives it is the clock of the
// whole process; its sleeps return at once and only move its own time on, so a test
// of a retry loop sees how long the loop would have waited without waiting. Its local
// date and time is whatever the test put in LocalDateTime.

#include <cstdint>

#include "platform/os/Clock.h"

namespace qdb::test {

class ManualClock : public plat::TClock {
public:
  ManualClock() : FPrevious(plat::SetClock(this)) {}
  ~ManualClock() override { plat::SetClock(FPrevious); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  std::uint64_t TickCount() override { return Now; }
  void Sleep(std::uint32_t Milliseconds) override {
    Now += Milliseconds;
    ++Sleeps;
  }
  plat::TDateTime LocalNow() override { return LocalDateTime; }

  std::uint64_t Now = 0;  // a test may also move the time on by itself
  int Sleeps = 0;
  plat::TDateTime LocalDateTime = 0;  // 1899-12-30 00:00 unless the test sets it

private:
  plat::TClock* FPrevious;
};

}  // namespace qdb::test
