#pragma once
// TWorkTimer: the time the program spends on one piece of work (opening or converting
// a book), by the process clock, less the time that modal windows stood open meanwhile:
// while a question or a dialog waits for the user, the program does no work.
//
// Modal windows are noticed by one application event filter, set up by the first
// timer and kept for the process: it counts the time during which at least one stood
// open.

#include <cstdint>

namespace larderix {

class TWorkTimer {
public:
  TWorkTimer();

  // The milliseconds since the timer was made, those of modal windows left out.
  std::uint64_t ElapsedMS() const;

private:
  std::uint64_t FStarted;
  std::uint64_t FModalBefore;
};

}  // namespace larderix
