#pragma once
// FileFaults: scripted failures of the file system calls for one test. While the
// object lives it stands in for the system's calls of the whole process; every call
// goes on to the system unless a fault waits for its kind, and every call is counted.
//
//   FileFaults faults;
//   faults.Limit(FileFaults::Call::PWrite, 100);    // the next write moves at most 100 bytes
//   faults.Fail(FileFaults::Call::PWrite, ENOSPC);  // and the one after fails
//   ... write through the file layer ...
//   EXPECT_EQ(faults.Calls(FileFaults::Call::PWrite), 3);

#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "platform/os/FileSystemCalls.h"

namespace qdb::test {

class FileFaults : public plat::TFileSystemCalls {
public:
  enum class Call {
    Open, Close, PRead, PWrite, FStat, FTruncate, FDataSync, FSync, MkOsTemp, Unlink, Rename, FcntlLock,
    RenameNoReplace, Link, Stat, StatVfs
  };
  static constexpr int kCallKinds = 16;

  // Put in place once its members exist, knowing the table it passes calls on to: a
  // background thread of the engine may call it at once.
  FileFaults() { plat::SetFileSystemCalls(this, FPrevious); }
  ~FileFaults() override { plat::SetFileSystemCalls(FPrevious); }
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;

  // The next call of this kind that has no fault before it fails with Error (an errno
  // value) and does not reach the system.
  void Fail(Call call, int Error) {
    std::lock_guard<std::mutex> guard(FGuard);
    FFaults[int(call)].push_back({Error, 0});
  }
  // The next read or write of this kind moves at most MaxBytes (0: it moves nothing).
  void Limit(Call call, std::size_t MaxBytes) {
    std::lock_guard<std::mutex> guard(FGuard);
    FFaults[int(call)].push_back({0, MaxBytes});
  }
  // The calls of this kind before number Failing go through; that one and the later
  // ones up to number Last fail with Error.
  void FailFrom(Call call, int Error, int Failing, int Last) {
    for (int passing = 1; passing < Failing; ++passing) Limit(call, static_cast<std::size_t>(-1));
    for (int bad = Failing; bad <= Last; ++bad) Fail(call, Error);
  }

  int Calls(Call call) const {
    std::lock_guard<std::mutex> guard(FGuard);
    return FCalls[int(call)];
  }
  // Every call of every kind so far.
  int TotalCalls() const;

  int Open(const char* Path, int Flags, mode_t Mode) override;
  int Close(int Descriptor) override;
  ssize_t PRead(int Descriptor, void* Buffer, size_t Count, off_t Offset) override;
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override;
  // Made as the PWrite of each buffer: counted, limited and failed as those writes.
  ssize_t PWriteV(int Descriptor, const struct iovec* Buffers, int Count, off_t Offset) override {
    return PWriteVByPieces(Descriptor, Buffers, Count, Offset);
  }
  int FStat(int Descriptor, struct stat* Stat) override;
  int FTruncate(int Descriptor, off_t Length) override;
  int FDataSync(int Descriptor) override;
  int FSync(int Descriptor) override;
  int MkOsTemp(char* Template, int Flags) override;
  int Unlink(const char* Path) override;
  int Rename(const char* OldPath, const char* NewPath) override;
  int FcntlLock(int Descriptor, int Command, struct flock* Lock) override;
  int RenameNoReplace(const char* OldPath, const char* NewPath) override;
  int Link(const char* OldPath, const char* NewPath) override;
  int Stat(const char* Path, struct stat* Stat) override;
  int StatVfs(const char* Path, struct statvfs* Stat) override;

private:
  struct Fault {
    int Error;
    std::size_t MaxBytes;
  };

  // Counts the call and takes its fault, if one waits. Returns true when the call
  // must fail (errno is set then); Count is cut to the fault's limit.
  bool Take(Call call, std::size_t& Count);
  bool Take(Call call);

  plat::TFileSystemCalls* FPrevious = nullptr;
  // The engine's background threads make calls too (a read stretch's timer gives its
  // lock back).
  mutable std::mutex FGuard;
  std::deque<Fault> FFaults[kCallKinds];
  int FCalls[kCallKinds] = {};
};

// Refuses every lock whose range covers the byte at Offset of any file, as another
// process holding that byte would; a test of the byte and an unlock go through, so the
// refusal stands for a byte taken between the test and the lock.
class RefuseLockAt : public FileFaults {
public:
  explicit RefuseLockAt(off_t Offset) : FOffset(Offset) {}
  int FcntlLock(int Descriptor, int Command, struct flock* Lock) override {
    if (Command != F_OFD_GETLK && Lock->l_type != F_UNLCK && Covers(*Lock)) {
      errno = EAGAIN;
      return -1;
    }
    return FileFaults::FcntlLock(Descriptor, Command, Lock);
  }

private:
  // Ranges are counted from the file's start; a length of 0 reaches past its end.
  bool Covers(const struct flock& Lock) const {
    return Lock.l_start <= FOffset && (Lock.l_len == 0 || FOffset < Lock.l_start + Lock.l_len);
  }

  off_t FOffset;
};

// Opens of one file for writing fail with Error, as on a read-only file system or a
// file without write permission (the tests run as root); opens for reading go through.
class RefuseWritingOpen : public FileFaults {
public:
  RefuseWritingOpen(std::string Path, int Error) : FPath(std::move(Path)), FError(Error) {}
  int Open(const char* Path, int Flags, mode_t Mode) override {
    if (FPath == Path && (Flags & O_ACCMODE) != O_RDONLY) {
      errno = FError;
      return -1;
    }
    return FileFaults::Open(Path, Flags, Mode);
  }

private:
  std::string FPath;
  int FError;
};

}  // namespace qdb::test
