#pragma once
// KillAtCall: ends the process with SIGKILL at the Nth file system call from now, as
// a crash or a power cut would stop it there; calls before it go to the system.

#include <signal.h>

#include <atomic>

#include "platform/os/FileSystemCalls.h"

namespace larderix::test {

class KillAtCall : public plat::TFileSystemCalls {
public:
  explicit KillAtCall(int CallNumber) : FCallsLeft(CallNumber), FPrevious(plat::SetFileSystemCalls(this)) {}
  ~KillAtCall() override { plat::SetFileSystemCalls(FPrevious); }
  KillAtCall(const KillAtCall&) = delete;
  KillAtCall& operator=(const KillAtCall&) = delete;

  int Open(const char* Path, int Flags, mode_t Mode) override { return Step(), TFileSystemCalls::Open(Path, Flags, Mode); }
  int Close(int Descriptor) override { return Step(), TFileSystemCalls::Close(Descriptor); }
  ssize_t PRead(int Descriptor, void* Buffer, size_t Count, off_t Offset) override {
    return Step(), TFileSystemCalls::PRead(Descriptor, Buffer, Count, Offset);
  }
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    return Step(), TFileSystemCalls::PWrite(Descriptor, Buffer, Count, Offset);
  }
  // A step for each buffer, as the writes it stands for.
  ssize_t PWriteV(int Descriptor, const struct iovec* Buffers, int Count, off_t Offset) override {
    return PWriteVByPieces(Descriptor, Buffers, Count, Offset);
  }
  int FStat(int Descriptor, struct stat* Stat) override { return Step(), TFileSystemCalls::FStat(Descriptor, Stat); }
  int FDataSync(int Descriptor) override { return Step(), TFileSystemCalls::FDataSync(Descriptor); }
  int FSync(int Descriptor) override { return Step(), TFileSystemCalls::FSync(Descriptor); }
  int Unlink(const char* Path) override { return Step(), TFileSystemCalls::Unlink(Path); }
  int Rename(const char* OldPath, const char* NewPath) override {
    return Step(), TFileSystemCalls::Rename(OldPath, NewPath);
  }
  int RenameNoReplace(const char* OldPath, const char* NewPath) override {
    return Step(), TFileSystemCalls::RenameNoReplace(OldPath, NewPath);
  }
  int Link(const char* OldPath, const char* NewPath) override { return Step(), TFileSystemCalls::Link(OldPath, NewPath); }
  int Stat(const char* Path, struct stat* Stat) override { return Step(), TFileSystemCalls::Stat(Path, Stat); }

  // The calls so far; with a number never reached, a run counts its calls.
  int CallsMade() const { return FCallsMade; }

private:
  // The engine's background threads make calls too: each call counts once.
  void Step() {
    ++FCallsMade;
    if (--FCallsLeft == 0) raise(SIGKILL);
  }

  std::atomic<int> FCallsLeft;
  std::atomic<int> FCallsMade = 0;
  plat::TFileSystemCalls* FPrevious;
};

}  // namespace larderix::test
