#include "platform/os/FileLocks.h"

#include <fcntl.h>

#include <cerrno>
#include <initializer_list>

#include "platform/os/FileSystemCalls.h"

namespace plat {

namespace {

// The sentinel bytes of the share modes, counted from kShareSentinelOffset.
enum TShareSentinel : std::int64_t {
  ssOpen,        // held by every handle that takes part in share modes
  ssWriting,     // held by a handle open for writing
  ssDenyWrite,   // held by a handle that denies others writing (DenyWrite or Exclusive)
  ssDenyAll,     // held by a handle that denies others everything (Exclusive)
};

struct flock LockRecord(short Type, std::int64_t Offset, std::int64_t Count) {
  struct flock lock = {};
  lock.l_type = Type;
  lock.l_whence = SEEK_SET;
  lock.l_start = Offset;
  lock.l_len = Count;
  return lock;
}

TSysResult LockCall(int Descriptor, int Command, struct flock& Lock) {
  return TSysResult(FileSystemCalls().FcntlLock(Descriptor, Command, &Lock) == 0 ? 0 : errno);
}

std::int64_t SentinelOffset(TShareSentinel Sentinel) { return kShareSentinelOffset + Sentinel; }

bool SentinelHeldByOthers(int Descriptor, TShareSentinel Sentinel, TSysResult& Result) {
  bool locked = false;
  Result = IsRangeLockedByOthers(Descriptor, SentinelOffset(Sentinel), 1, locked);
  return locked;
}

// Whether another handle's sentinels conflict with a handle of this access and mode.
TSysResult CheckConflicts(int Descriptor, TFileAccess Access, TFileShare Share) {
  struct Rule {
    bool Applies;
    TShareSentinel Conflicting;
  };
  const Rule rules[] = {
      {true, ssDenyAll},
      {Share == TFileShare::Exclusive, ssOpen},
      {CanWrite(Access), ssDenyWrite},
      {Share != TFileShare::DenyNone, ssWriting},
  };
  for (const Rule& rule : rules) {
    if (!rule.Applies) continue;
    TSysResult result;
    if (SentinelHeldByOthers(Descriptor, rule.Conflicting, result)) return TSysResult(EBUSY);
    if (!result.Ok()) return result;
  }
  return {};
}

}  // namespace

TSysResult SetRangeLock(int Descriptor, bool Exclusive, std::int64_t Offset, std::int64_t Count) {
  struct flock lock = LockRecord(Exclusive ? F_WRLCK : F_RDLCK, Offset, Count);
  return LockCall(Descriptor, F_OFD_SETLK, lock);
}

TSysResult ReleaseRangeLock(int Descriptor, std::int64_t Offset, std::int64_t Count) {
  struct flock lock = LockRecord(F_UNLCK, Offset, Count);
  return LockCall(Descriptor, F_OFD_SETLK, lock);
}

TSysResult IsRangeLockedByOthers(int Descriptor, std::int64_t Offset, std::int64_t Count, bool& Locked) {
  // A write lock conflicts with every lock, so the system names any lock of another
  // description on the range; the caller's own locks never conflict with it.
  struct flock lock = LockRecord(F_WRLCK, Offset, Count);
  const TSysResult result = LockCall(Descriptor, F_OFD_GETLK, lock);
  Locked = result.Ok() && lock.l_type != F_UNLCK;
  return result;
}

TSysResult TakeShareMode(int Descriptor, TFileAccess Access, TFileShare Share) {
  const std::initializer_list<std::pair<bool, TShareSentinel>> mine = {
      {true, ssOpen},
      {CanWrite(Access), ssWriting},
      {Share != TFileShare::DenyNone, ssDenyWrite},
      {Share == TFileShare::Exclusive, ssDenyAll},
  };
  for (const auto& [held, sentinel] : mine) {
    if (!held) continue;
    const TSysResult taken = SetRangeLock(Descriptor, false, SentinelOffset(sentinel), 1);
    if (!taken.Ok()) return taken;
  }
  return CheckConflicts(Descriptor, Access, Share);
}

}  // namespace plat
