#pragma once
// TInstanceLock: the lock file whose holder is the running instance. The lock is an
// open-file-description lock, which the kernel drops with the process however it
// ends, so a killed instance never keeps the next start from taking over.

#include <string>

namespace larderix {

class TInstanceLock {
public:
  // Opens (or makes) the lock file; takes nothing yet.
  explicit TInstanceLock(const std::string& LockPath);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Takes the lock without waiting; true once this object holds it. False while
  // another process holds it, or when the file could not be opened.
  bool TryTake();
  bool Held() const { return FHeld; }
  bool Opened() const { return FDescriptor >= 0; }

private:
  int FDescriptor = -1;
  bool FHeld = false;
};

}  // namespace larderix
