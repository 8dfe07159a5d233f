/*
 * Forwards each operation of the default table to the system call behind it, and holds the pointer
 * to the table in use. Callers fetch the table through FileSystemCalls(), and SetFileSystemCalls
 * exchanges the pointer under ReplacementMutex. The pointer is atomic because fetching it takes no
 * lock.
 */
#include "platform/os/FileSystemCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

#include "platform/os/BackgroundCalls.h"

namespace plat {

namespace {

TFileSystemCalls SystemCalls;
// Never null: it starts at the system's table, and a null replacement is turned into that table.
std::atomic<TFileSystemCalls*> CurrentCalls{&SystemCalls};

}  // namespace

int TFileSystemCalls::Open(const char* Path, int Flags, mode_t Mode) { return ::open(Path, Flags, Mode); }
int TFileSystemCalls::Close(int Descriptor) { return ::close(Descriptor); }
ssize_t TFileSystemCalls::PRead(int Descriptor, void* Buffer, size_t Count, off_t Offset) {
  return ::pread(Descriptor, Buffer, Count, Offset);
}
ssize_t TFileSystemCalls::PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) {
  return ::pwrite(Descriptor, Buffer, Count, Offset);
}
ssize_t TFileSystemCalls::PWriteV(int Descriptor, const struct iovec* Buffers, int Count, off_t Offset) {
  return ::pwritev(Descriptor, Buffers, Count, Offset);
}
// Goes through the virtual PWrite, so a derived table's own PWrite sees each piece. A failure at a
// later piece returns -1 although the earlier pieces are already written.
ssize_t TFileSystemCalls::PWriteVByPieces(int Descriptor, const struct iovec* Buffers, int Count, off_t Offset) {
  ssize_t done = 0;
  for (int i = 0; i < Count; ++i) {
    if (Buffers[i].iov_len == 0) continue;
    const ssize_t written = PWrite(Descriptor, Buffers[i].iov_base, Buffers[i].iov_len, Offset + done);
    if (written < 0) return -1;
    done += written;
    // Going on would leave a gap in what the count covers. With pieces of 100 and 50 bytes, a
    // first write of 60 ends the call with 60.
    if (std::size_t(written) < Buffers[i].iov_len) break;
  }
  return done;
}
int TFileSystemCalls::FStat(int Descriptor, struct stat* Stat) { return ::fstat(Descriptor, Stat); }
int TFileSystemCalls::FTruncate(int Descriptor, off_t Length) { return ::ftruncate(Descriptor, Length); }
int TFileSystemCalls::FDataSync(int Descriptor) { return ::fdatasync(Descriptor); }
int TFileSystemCalls::FSync(int Descriptor) { return ::fsync(Descriptor); }
int TFileSystemCalls::StartWriteBack(int Descriptor) {
  // A length of 0 means up to the end of the file.
  return ::sync_file_range(Descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}
int TFileSystemCalls::MkOsTemp(char* Template, int Flags) { return ::mkostemp(Template, Flags); }
int TFileSystemCalls::Unlink(const char* Path) { return ::unlink(Path); }
int TFileSystemCalls::Rename(const char* OldPath, const char* NewPath) { return ::rename(OldPath, NewPath); }
int TFileSystemCalls::RenameNoReplace(const char* OldPath, const char* NewPath) {
  return ::renameat2(AT_FDCWD, OldPath, AT_FDCWD, NewPath, RENAME_NOREPLACE);
}
int TFileSystemCalls::Link(const char* OldPath, const char* NewPath) { return ::link(OldPath, NewPath); }
int TFileSystemCalls::Stat(const char* Path, struct stat* Stat) { return ::stat(Path, Stat); }
int TFileSystemCalls::StatVfs(const char* Path, struct statvfs* Stat) { return ::statvfs(Path, Stat); }
int TFileSystemCalls::FcntlLock(int Descriptor, int Command, struct flock* Lock) {
  return ::fcntl(Descriptor, Command, Lock);
}

// The acquire pairs with the release in SetFileSystemCalls, so a thread that sees a new table also
// sees what was written before it was put in place, Previous included.
TFileSystemCalls& FileSystemCalls() { return *CurrentCalls.load(std::memory_order_acquire); }

TFileSystemCalls* SetFileSystemCalls(TFileSystemCalls* Calls) {
  TFileSystemCalls* previous = nullptr;
  SetFileSystemCalls(Calls, previous);
  return previous;
}

void SetFileSystemCalls(TFileSystemCalls* Calls, TFileSystemCalls*& Previous) {
  std::lock_guard<std::mutex> replacing(ReplacementMutex());
  // Must come before the store: once Calls is visible, another thread may enter it and pass the
  // call on through Previous.
  Previous = CurrentCalls.load(std::memory_order_acquire);
  CurrentCalls.store(Calls ? Calls : &SystemCalls, std::memory_order_release);
}

}  // namespace plat
