#pragma once
// Byte locks on files as open-file-description locks (F_OFD_SETLK, F_OFD_GETLK).
//
// Such a lock belongs to the open file description, not to the process: two handles
// of one process exclude each other, closing some other descriptor of the same file
// releases nothing, and the lock goes when its handle closes or its process ends,
// however it ends. Every call goes through the replaceable file system calls.
//
// Share modes are locks too: each handle that takes part in them holds read locks on
// sentinel bytes far past any data, one for each thing it does or refuses others
// (being open, writing, denying writers, denying everyone), and looks for the
// sentinels of other handles that conflict with it.

#include <cstdint>
#include <limits>

#include "platform/os/FileModes.h"
#include "platform/os/SysResult.h"

namespace plat {

// The first sentinel byte of the share modes. Byte locks end before it.
constexpr std::int64_t kShareSentinelOffset = std::numeric_limits<std::int64_t>::max() - 255;

// Locks Count bytes from Offset without waiting: a write lock when Exclusive, else a
// read lock. EAGAIN or EACCES (the system uses both) mean another open file
// description holds a conflicting lock.
TSysResult SetRangeLock(int Descriptor, bool Exclusive, std::int64_t Offset, std::int64_t Count);
TSysResult ReleaseRangeLock(int Descriptor, std::int64_t Offset, std::int64_t Count);

// Whether another open file description holds any lock on a byte of the range. This
// asks the system (F_OFD_GETLK) and takes no lock.
TSysResult IsRangeLockedByOthers(int Descriptor, std::int64_t Offset, std::int64_t Count, bool& Locked);

// Takes the share-mode sentinels of a handle with this access and share mode, then
// checks the other handles' ones: EBUSY when an open handle's mode or access
// conflicts; the caller then closes the descriptor, which releases what was taken.
// Every sentinel is taken before any is checked, so of two conflicting handles opened
// at the same moment at least one fails; never both succeed.
TSysResult TakeShareMode(int Descriptor, TFileAccess Access, TFileShare Share);

}  // namespace plat
