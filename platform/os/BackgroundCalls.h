#pragma once
// TBackgroundCalls: held by a thread other than the ones a program (or a test) works
// in while it uses the replaceable clock and file system calls. Neither can be replaced
// while one is held, so a clock or a table of calls that a test puts in place and frees
// again is never used by a background thread after it goes.

#include <mutex>

namespace plat {

class TBackgroundCalls {
public:
  TBackgroundCalls();
  ~TBackgroundCalls();
  TBackgroundCalls(const TBackgroundCalls&) = delete;
  TBackgroundCalls& operator=(const TBackgroundCalls&) = delete;
};

// Held by SetClock and SetFileSystemCalls while they replace.
std::mutex& ReplacementMutex();

}  // namespace plat
