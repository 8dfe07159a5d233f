/*
 * Each guard locks one process-wide mutex for its lifetime, so a second holder waits.
 */
#include "platform/os/BackgroundCalls.h"

namespace plat {

std::mutex& ReplacementMutex() {
  static std::mutex replacement;
  return replacement;
}

TBackgroundCalls::TBackgroundCalls() { ReplacementMutex().lock(); }

TBackgroundCalls::~TBackgroundCalls() { ReplacementMutex().unlock(); }

}  // namespace plat
