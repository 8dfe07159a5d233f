#pragma once
// TClock: the time and the sleeps of retry loops, and the local date and time. Everything
// that waits or reads the date goes through Clock(), so that a test can put in a clock
// whose sleeps only move its own time (a loop of 4500 sleeps of 20 ms ends at once) and
// whose date stands still.

#include <cstdint>

#include "platform/rtl/DateTime.h"

namespace plat {

class TClock {
public:
  virtual ~TClock() = default;
  // Milliseconds from an arbitrary start; never goes back.
  virtual std::uint64_t TickCount() = 0;
  virtual void Sleep(std::uint32_t Milliseconds) = 0;
  // The local date and time to the millisecond; the system's unless a clock says
  // otherwise.
  virtual TDateTime LocalNow();
};

// The clock in use: the system's own unless a test replaced it.
TClock& Clock();

// Puts NewClock in place for the whole process (nullptr puts the system's clock back)
// and returns the clock it replaced, once no TBackgroundCalls is held.
TClock* SetClock(TClock* NewClock);

}  // namespace plat
