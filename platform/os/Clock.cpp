#include "platform/os/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {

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
  return CurrentClock.exchange(NewClock ? NewClock : &SystemClock, std::memory_order_acq_rel);
}

}  // namespace plat
