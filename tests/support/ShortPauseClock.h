#pragma once
// ShortPauseClock: a clock for processes that wait on each other. Its pauses last a
// tenth of the time asked and are counted, so a wait's bound is its try count, while a
// holder in another process (a commit between its syncs) still gets time to finish.

#include <chrono>
#include <cstdint>
#include <thread>

#include "tests/support/ManualClock.h"

namespace qdb::test {

class ShortPauseClock : public ManualClock {
public:
  void Sleep(std::uint32_t Milliseconds) override {
    ManualClock::Sleep(Milliseconds);
    std::this_thread::sleep_for(std::chrono::microseconds(100 * Milliseconds));
  }
};

}  // namespace qdb::test
