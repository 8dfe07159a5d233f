/*
 * Owns a descriptor together with a table of the byte ranges locked through it, and keeps the two
 * in step from open to close. Opening always closes the old descriptor first, and a shared open
 * then takes the share mode and checks that the path still names the file, starting over if not.
 * Transfers loop over short results and advance Done, so a caller sees how far a failed one came.
 * Lock calls check the range, then the handle's own table, and only then ask the system.
 */
#include "platform/os/FileHandle.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/os/FileLocks.h"
#include "platform/os/FileSystemCalls.h"

namespace plat {

namespace {

// The most one pread or pwrite is asked to move; Linux moves at most about this much
// per call anyway.
constexpr std::int64_t kMaxTransfer = 0x7FFFF000;

int OpenFlags(TFileAccess Access, TFileCreation Creation) {
  int flags = O_CLOEXEC;
  switch (Access) {
    case TFileAccess::Read: flags |= O_RDONLY; break;
    case TFileAccess::Write: flags |= O_WRONLY; break;
    case TFileAccess::ReadWrite: flags |= O_RDWR; break;
  }
  // Any other creation value adds no flag, so the file must already exist; CreateAlways empties
  // one that does.
  if (Creation == TFileCreation::CreateAlways) flags |= O_CREAT | O_TRUNC;
  return flags;
}

// Errors by which the system refuses write access to a file that may still be read.
bool IsWriteRefused(int Error) { return Error == EACCES || Error == EROFS || Error == EPERM || Error == ETXTBSY; }

// Runs one transfer call, repeating it when a signal interrupted it.
template <class Call>
ssize_t Repeat(Call call) {
  ssize_t result;
  do result = call();
  while (result < 0 && errno == EINTR);
  // After a failure errno still holds the last call's error, which the callers read next.
  return result;
}

}  // namespace

// The source is left closed with an empty table, so its destructor neither closes the descriptor
// nor keeps claims on its locks.
TFileHandle::TFileHandle(TFileHandle&& Other) noexcept
    : FDescriptor(std::exchange(Other.FDescriptor, -1)),
      FReadOnly(Other.FReadOnly),
      FExclusiveLocks(Other.FExclusiveLocks),
      FLocks(std::exchange(Other.FLocks, {})) {}

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept {
  // Without this test a move onto itself would close the descriptor it is meant to keep.
  if (this != &Other) {
    (void)Close();
    FDescriptor = std::exchange(Other.FDescriptor, -1);
    FReadOnly = Other.FReadOnly;
    FExclusiveLocks = Other.FExclusiveLocks;
    FLocks = std::exchange(Other.FLocks, {});
  }
  return *this;
}

TFileHandle::~TFileHandle() { (void)Close(); }

TSysResult TFileHandle::Open(const std::string& FileName, TFileAccess Access, TFileCreation Creation) {
  const TSysResult opened = OpenDescriptor(FileName, OpenFlags(Access, Creation));
  FReadOnly = Access == TFileAccess::Read;
  FExclusiveLocks = CanWrite(Access);
  return opened;
}

TSysResult TFileHandle::OpenShared(const std::string& FileName, TFileAccess Access, TFileCreation Creation,
                                   TFileShare Share) {
  for (;;) {
    TSysResult opened = Open(FileName, Access == TFileAccess::Read ? TFileAccess::ReadWrite : Access, Creation);
    // Only a refusal of write access leads to the second try; other errors, such as ENOENT, go
    // back to the caller at once.
    if (Access == TFileAccess::Read && IsWriteRefused(opened.ErrorCode())) opened = Open(FileName, Access, Creation);
    if (!opened.Ok()) return opened;
    // Open may have recorded ReadWrite, so the caller's own access is put back here.
    // FExclusiveLocks stays as Open set it, because it follows what the descriptor can do.
    FReadOnly = Access == TFileAccess::Read;
    TSysResult shared = TakeShareMode(FDescriptor, Access, Share);
    bool named = false;
    if (shared.Ok()) shared = PathNamesDescriptor(FileName, named);
    if (!shared.Ok()) {
      (void)Close();
      return shared;
    }
    if (named) return {};
    // Between the open and the share mode the file was renamed over or removed (a
    // replacement put a new file in its place): the share mode guards a file the path
    // no longer names, so the path is opened again.
    (void)Close();
  }
}

TSysResult TFileHandle::PathNamesDescriptor(const std::string& FileName, bool& Named) const {
  Named = false;
  TFileSystemCalls& calls = FileSystemCalls();
  struct stat held {}, named {};
  if (calls.FStat(FDescriptor, &held) != 0) return TSysResult(errno);
  // A missing name is an answer, not a failure: Named stays false and OpenShared opens the path
  // again.
  if (calls.Stat(FileName.c_str(), &named) != 0) return errno == ENOENT ? TSysResult() : TSysResult(errno);
  Named = held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  return {};
}

TSysResult TFileHandle::OpenDescriptor(const std::string& FileName, int Flags) {
  (void)Close();
  TFileSystemCalls& calls = FileSystemCalls();
  const int descriptor = calls.Open(FileName.c_str(), Flags, 0666);
  if (descriptor < 0) return TSysResult(errno);
  // This local handle closes the descriptor on the error returns below; each error code is read
  // from errno before that happens.
  TFileHandle opened(descriptor);
  struct stat st;
  if (calls.FStat(descriptor, &st) != 0) return TSysResult(errno);
  if (S_ISDIR(st.st_mode)) return TSysResult(EISDIR);
  // Ownership passes to this handle, and the -1 left behind keeps the local one from closing the
  // descriptor.
  FDescriptor = std::exchange(opened.FDescriptor, -1);
  return {};
}

TSysResult TFileHandle::Close() {
  // Cleared even when no descriptor is open, since a range left here would make a reopened handle
  // refuse locks it never took.
  FLocks.Clear();
  if (FDescriptor < 0) return {};
  // Linux releases the descriptor even when close reports an error, so it is never
  // closed a second time.
  const int result = FileSystemCalls().Close(std::exchange(FDescriptor, -1));
  return TSysResult(result == 0 ? 0 : errno);
}

TSysResult TFileHandle::ReadAt(void* Buffer, std::int64_t Count, std::int64_t Offset, std::int64_t& Done) {
  TFileSystemCalls& calls = FileSystemCalls();
  auto* bytes = static_cast<char*>(Buffer);
  Done = 0;
  while (Done < Count) {
    // A Count of 3000000000 is asked for as 2147479552 bytes and then, if those all move,
    // 852520448.
    const auto chunk = static_cast<size_t>(std::min(Count - Done, kMaxTransfer));
    const ssize_t n = Repeat([&] { return calls.PRead(FDescriptor, bytes + Done, chunk, Offset + Done); });
    if (n < 0) return TSysResult(errno);
    if (n == 0) break;  // the end of the file
    Done += n;
  }
  return {};
}

TSysResult TFileHandle::WriteAt(const void* Buffer, std::int64_t Count, std::int64_t Offset, std::int64_t& Done) {
  TFileSystemCalls& calls = FileSystemCalls();
  const auto* bytes = static_cast<const char*>(Buffer);
  Done = 0;
  // The descriptor itself may be open for writing after OpenShared, so the system would not refuse
  // this write.
  if (FReadOnly) return TSysResult(EBADF);
  while (Done < Count) {
    const auto chunk = static_cast<size_t>(std::min(Count - Done, kMaxTransfer));
    const ssize_t n = Repeat([&] { return calls.PWrite(FDescriptor, bytes + Done, chunk, Offset + Done); });
    if (n < 0) return TSysResult(errno);
    // A write that moves nothing would repeat for ever; the system reports no cause.
    if (n == 0) return TSysResult(EIO);
    Done += n;
  }
  return {};
}

TSysResult TFileHandle::WriteAt(const struct iovec* Buffers, int Count, std::int64_t Offset, std::int64_t& Done) {
  TFileSystemCalls& calls = FileSystemCalls();
  Done = 0;
  if (FReadOnly) return TSysResult(EBADF);
  // What is still to write: a short write moves the front on.
  std::vector<iovec> left(Buffers, Buffers + Count);
  std::size_t first = 0;
  // Empty buffers are stepped over, because a call given nothing else would move 0 bytes and be
  // reported as EIO.
  const auto skipWritten = [&] {
    while (first < left.size() && left[first].iov_len == 0) ++first;
  };
  skipWritten();
  while (first < left.size()) {
    // The system takes at most IOV_MAX buffers in a call; the rest wait for the next round.
    const int count = int(std::min<std::size_t>(left.size() - first, IOV_MAX));
    const ssize_t n = Repeat([&] { return calls.PWriteV(FDescriptor, &left[first], count, Offset + Done); });
    if (n < 0) return TSysResult(errno);
    // A write that moves nothing would repeat for ever; the system reports no cause.
    if (n == 0) return TSysResult(EIO);
    Done += n;
    // Takes the n written bytes off the front buffers. With buffers of 4 and 6 bytes and n = 7,
    // the first is used up and the second goes on from its byte 3 with 3 bytes left.
    for (std::size_t moved = std::size_t(n); moved > 0;) {
      iovec& front = left[first];
      const std::size_t step = std::min(moved, front.iov_len);
      front.iov_base = static_cast<char*>(front.iov_base) + step;
      front.iov_len -= step;
      moved -= step;
      skipWritten();
    }
  }
  return {};
}

// Size keeps its old value on failure.
TSysResult TFileHandle::GetSize(std::int64_t& Size) {
  struct stat st;
  if (FileSystemCalls().FStat(FDescriptor, &st) != 0) return TSysResult(errno);
  Size = st.st_size;
  return {};
}

TSysResult TFileHandle::SetSize(std::int64_t Size) {
  if (FReadOnly) return TSysResult(EBADF);
  const int result = Repeat([&] { return FileSystemCalls().FTruncate(FDescriptor, Size); });
  return TSysResult(result == 0 ? 0 : errno);
}

TSysResult TFileHandle::Flush() {
  const int result = Repeat([&] { return FileSystemCalls().FDataSync(FDescriptor); });
  return TSysResult(result == 0 ? 0 : errno);
}

TSysResult TFileHandle::StartWriteBack() {
  const int result = Repeat([&] { return FileSystemCalls().StartWriteBack(FDescriptor); });
  return TSysResult(result == 0 ? 0 : errno);
}

TSysResult TFileHandle::CheckRange(std::int64_t Offset, std::int64_t Count) const {
  // Written as a subtraction so that a huge Offset plus Count cannot overflow. With Count 10, an
  // Offset 10 below the sentinels passes and one 9 below fails.
  if (Count <= 0 || Offset < 0 || Offset > kShareSentinelOffset - Count) return TSysResult(EINVAL);
  return TSysResult(IsOpen() ? 0 : EBADF);
}

TSysResult TFileHandle::LockRange(std::int64_t Offset, std::int64_t Count) {
  const TSysResult valid = CheckRange(Offset, Count);
  if (!valid.Ok()) return valid;
  // The table must be asked first, because the system would grant this descriptor an overlapping
  // lock again.
  if (FLocks.Overlaps(Offset, Count)) return TSysResult(EAGAIN);
  const TSysResult locked = SetRangeLock(FDescriptor, FExclusiveLocks, Offset, Count);
  // Recorded only once the system has granted it, so the table never lists a lock that was
  // refused.
  if (locked.Ok()) FLocks.Add(Offset, Count);
  return locked;
}

TSysResult TFileHandle::UnlockRange(std::int64_t Offset, std::int64_t Count) {
  const TSysResult valid = CheckRange(Offset, Count);
  if (!valid.Ok()) return valid;
  // Part of a range does not count: after locking 10 bytes at 0, unlocking 5 bytes at 0 gives
  // ENOLCK.
  if (!FLocks.Holds(Offset, Count)) return TSysResult(ENOLCK);
  const TSysResult released = ReleaseRangeLock(FDescriptor, Offset, Count);
  if (released.Ok()) FLocks.Remove(Offset, Count);
  return released;
}

TSysResult TFileHandle::IsRangeLocked(std::int64_t Offset, std::int64_t Count, bool& Locked) {
  Locked = false;
  const TSysResult valid = CheckRange(Offset, Count);
  if (!valid.Ok()) return valid;
  // The system's query leaves out this descriptor's own locks, so they are looked up here.
  if (FLocks.Overlaps(Offset, Count)) {
    Locked = true;
    return {};
  }
  return IsRangeLockedByOthers(FDescriptor, Offset, Count, Locked);
}

}  // namespace plat
