#pragma once
// TFileHandle: owns one open file descriptor. Reads and writes are positioned
// (pread/pwrite) and repeat until every byte has moved, because a short transfer is
// not success; each operation reports the system's error code with its text.
//
// The handle is the one place that holds a descriptor, so it also holds the byte
// locks and the share mode of the file (see FileLocks.h); closing releases them.

#include <sys/uio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/ByteLockTable.h"
#include "platform/os/FileModes.h"
#include "platform/os/SysResult.h"

namespace plat {

class TFileHandle {
public:
  TFileHandle() = default;
  // Takes over an open descriptor.
  explicit TFileHandle(int Descriptor) : FDescriptor(Descriptor) {}
  TFileHandle(TFileHandle&& Other) noexcept;
  TFileHandle& operator=(TFileHandle&& Other) noexcept;
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  // Closes the descriptor; a failure to close can only be seen through Close().
  ~TFileHandle();

  // Opens FileName (the system's path bytes), closing the descriptor held before. A
  // folder is refused with EISDIR. The handle takes no part in share modes.
  TSysResult Open(const std::string& FileName, TFileAccess Access, TFileCreation Creation);
  // Opens as Open does, taking part in share modes: EBUSY when another handle's share
  // mode refuses this access, or this mode refuses an open handle's access. Byte locks
  // must exclude others also for a handle that only reads, and the system grants
  // exclusive locks only on a descriptor open for writing; so a handle for reading
  // opens its descriptor for reading and writing where the system allows it and
  // refuses writes itself. Where only reading is allowed its byte locks are shared
  // locks, which exclude every writer's but not another reader's. Once it holds its
  // share mode, the handle makes sure the path still names its file (device and inode)
  // and opens it again when another file took that name meanwhile.
  TSysResult OpenShared(const std::string& FileName, TFileAccess Access, TFileCreation Creation, TFileShare Share);
  // Closes the descriptor, releasing every lock; the handle is closed afterwards also
  // when the system reports a failure (the descriptor is gone either way).
  TSysResult Close();

  bool IsOpen() const { return FDescriptor >= 0; }
  // The descriptor, or -1 when closed.
  int Descriptor() const { return FDescriptor; }

  // Reads Count bytes at Offset. Done receives the bytes read: fewer than Count only
  // at the end of the file or when the result is a failure.
  TSysResult ReadAt(void* Buffer, std::int64_t Count, std::int64_t Offset, std::int64_t& Done);
  // Writes Count bytes at Offset; Done receives the bytes written, fewer than Count
  // only on failure. Writing past the end leaves zeros in the gap.
  TSysResult WriteAt(const void* Buffer, std::int64_t Count, std::int64_t Offset, std::int64_t& Done);
  // The buffers one after the other from Offset, in as few system calls as the system
  // allows; Done counts the bytes written, also when the write fails part way.
  TSysResult WriteAt(const struct iovec* Buffers, int Count, std::int64_t Offset, std::int64_t& Done);

  TSysResult GetSize(std::int64_t& Size);
  // Cuts or extends the file to Size bytes; extension reads as zeros.
  TSysResult SetSize(std::int64_t Size);
  // Brings the file's data to the disk (fdatasync).
  TSysResult Flush();
  // Starts writing the file's changed data to the disk without waiting for it, so that
  // a later Flush finds less to wait for; it makes nothing durable.
  TSysResult StartWriteBack();

  // Byte locks, without waiting. Count must be above 0 (the system would take 0 as
  // "to the end of the file") and the range must end before the share-mode sentinels:
  // EINVAL otherwise. Locking a range that shares a byte with one this handle holds
  // fails with EAGAIN, as it does when another handle holds one (EAGAIN or EACCES).
  TSysResult LockRange(std::int64_t Offset, std::int64_t Count);
  // Unlocks a range exactly as it was locked; ENOLCK when this handle holds no such
  // range.
  TSysResult UnlockRange(std::int64_t Offset, std::int64_t Count);
  // Whether any handle, this one included, holds a lock on a byte of the range. No
  // lock is taken to find out, so none of this handle's own locks can be lost.
  TSysResult IsRangeLocked(std::int64_t Offset, std::int64_t Count, bool& Locked);
  // The ranges this handle holds, in the order they were locked.
  const std::vector<TByteRange>& LockedRanges() const { return FLocks.Ranges(); }

private:
  TSysResult OpenDescriptor(const std::string& FileName, int Flags);
  TSysResult CheckRange(std::int64_t Offset, std::int64_t Count) const;
  // Whether FileName names the open descriptor's file; false when nothing has that name.
  TSysResult PathNamesDescriptor(const std::string& FileName, bool& Named) const;

  int FDescriptor = -1;
  bool FReadOnly = false;        // writes are refused by the handle itself
  bool FExclusiveLocks = false;  // the descriptor can take write locks
  TByteLockTable FLocks;
};

}  // namespace plat
