#pragma once
// RetryCall: the engine's counted wait for a resource that another session or process
// holds, such as a byte lock on a database file (4500 tries 20 ms apart).

#include <cstdint>
#include <functional>

namespace qdb {

// Every byte lock on a database file is waited for this long.
constexpr std::int32_t kFileLockTryCount = 4500;
constexpr std::uint32_t kFileLockDelayMS = 20;

// Calls Method up to TryCount times and answers True at its first True. After every
// False, the last one too, it sleeps DelayMS milliseconds on the process's clock.
bool RetryCall(std::int32_t TryCount, std::uint32_t DelayMS, const std::function<bool()>& Method);

}  // namespace qdb
