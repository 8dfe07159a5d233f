/*
 * Repeats a method until it succeeds or the tries run out; a TryCount of zero answers False
 * without calling it.
 */
#include "engine/storage/file/RetryCall.h"

#include "platform/os/Clock.h"

namespace qdb {

bool RetryCall(std::int32_t TryCount, std::uint32_t DelayMS, const std::function<bool()>& Method) {
  for (std::int32_t attempt = 0; attempt < TryCount; ++attempt) {
    if (Method()) return true;
    plat::Clock().Sleep(DelayMS);
  }
  return false;
}

}  // namespace qdb
