#include "app/startup/InstanceLock.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/FileLocks.h"

namespace larderix {

TInstanceLock::TInstanceLock(const std::string& LockPath) {
  // Close-on-exec: a program this instance starts must not keep the lock alive after
  // the instance has gone.
  FDescriptor = open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

TInstanceLock::~TInstanceLock() {
  if (FDescriptor >= 0) close(FDescriptor);
}

bool TInstanceLock::TryTake() {
  if (FHeld) return true;
  if (FDescriptor < 0) return false;
  FHeld = plat::SetRangeLock(FDescriptor, true, 0, 1).Ok();
  return FHeld;
}

}  // namespace larderix
