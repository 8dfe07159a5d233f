/*
 * Keeps one process-wide pointer to the clock in use, which starts at a system clock built on the
 * steady clock for ticks and sleeps. Readers load the pointer without a lock; a replacement first
 * takes the mutex that background holders keep.
 */
#include "platform/os/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/os/BackgroundCalls.h"

namespace plat {

TDateTime TClock::LocalNow() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto msecs = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
  // One reading gives both parts: 1234567 ms becomes 1234 s here and 567 ms below.
  const std::time_t seconds = static_cast<std::time_t>(msecs / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return ComposeDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(msecs % 1000)));
}

namespace {

class TSystemClock : public TClock {
public:
  std::uint64_t TickCount() override {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
  }
  void Sleep(std::uint32_t Milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
  }
};

TSystemClock SystemClock;
std::atomic<TClock*> CurrentClock{&SystemClock};

}  // namespace

TClock& Clock() { return *CurrentClock.load(std::memory_order_acquire); }

TClock* SetClock(TClock* NewClock) {
  // The mutex is not recursive, so a thread holding a TBackgroundCalls must not call this.
  std::lock_guard<std::mutex> replacing(ReplacementMutex());
  return CurrentClock.exchange(NewClock ? NewClock : &SystemClock, std::memory_order_acq_rel);
}

}  // namespace plat
