#pragma once
// TFileCallLog: while it lives, logs every call of the file layer that touches one of
// the watched files, by path or by a descriptor opened on it, and passes each call on.
// The old book's tests use it to show that the old file is only ever read.

#include <fcntl.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/os/FileSystemCalls.h"

namespace larderix::test {

// Logs every call of the file layer that touches one of the watched files, by path
// or by a descriptor opened on it, and passes each call on to the system.
class TFileCallLog : public plat::TFileSystemCalls {
public:
  explicit TFileCallLog(std::set<std::string> Watched)
      : FWatched(std::move(Watched)), FPrevious(plat::SetFileSystemCalls(this)) {}
  ~TFileCallLog() override { plat::SetFileSystemCalls(FPrevious); }
  TFileCallLog(const TFileCallLog&) = delete;
  TFileCallLog& operator=(const TFileCallLog&) = delete;

  // One line per call: "open <name> read-only", "close <name>", "write <name>", ...
  const std::vector<std::string>& Calls() const { return FCalls; }

  int Open(const char* Path, int Flags, mode_t Mode) override {
    const int descriptor = FPrevious->Open(Path, Flags, Mode);
    if (FWatched.count(Path)) {
      std::string how = (Flags & O_ACCMODE) == O_RDONLY ? "read-only" : "for writing";
      if (Flags & (O_CREAT | O_TRUNC)) how += " creating or truncating";
      Log("open", Path, how);
      if (descriptor >= 0) FOpen[descriptor] = Path;
    }
    return descriptor;
  }
  int Close(int Descriptor) override {
    LogOn("close", Descriptor);
    FOpen.erase(Descriptor);
    return FPrevious->Close(Descriptor);
  }
  ssize_t PRead(int Descriptor, void* Buffer, size_t Count, off_t Offset) override {
    return FPrevious->PRead(Descriptor, Buffer, Count, Offset);
  }
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    LogOn("write", Descriptor);
    return FPrevious->PWrite(Descriptor, Buffer, Count, Offset);
  }
  ssize_t PWriteV(int Descriptor, const struct iovec* Buffers, int Count, off_t Offset) override {
    return PWriteVByPieces(Descriptor, Buffers, Count, Offset);
  }
  int FStat(int Descriptor, struct stat* Stat) override { return FPrevious->FStat(Descriptor, Stat); }
  int FTruncate(int Descriptor, off_t Length) override {
    LogOn("truncate", Descriptor);
    return FPrevious->FTruncate(Descriptor, Length);
  }
  int FDataSync(int Descriptor) override {
    LogOn("sync", Descriptor);
    return FPrevious->FDataSync(Descriptor);
  }
  int FSync(int Descriptor) override {
    LogOn("sync", Descriptor);
    return FPrevious->FSync(Descriptor);
  }
  int MkOsTemp(char* Template, int Flags) override { return FPrevious->MkOsTemp(Template, Flags); }
  int Unlink(const char* Path) override {
    if (FWatched.count(Path)) Log("unlink", Path);
    return FPrevious->Unlink(Path);
  }
  int Rename(const char* OldPath, const char* NewPath) override {
    if (FWatched.count(OldPath)) Log("rename from", OldPath);
    if (FWatched.count(NewPath)) Log("rename onto", NewPath);
    return FPrevious->Rename(OldPath, NewPath);
  }
  int FcntlLock(int Descriptor, int Command, struct flock* Lock) override {
    return FPrevious->FcntlLock(Descriptor, Command, Lock);
  }

private:
  void Log(const std::string& Call, const std::string& Path, const std::string& How = "") {
    FCalls.push_back(Call + " " + std::filesystem::path(Path).filename().string() + (How.empty() ? "" : " " + How));
  }
  void LogOn(const std::string& Call, int Descriptor) {
    const auto open = FOpen.find(Descriptor);
    if (open != FOpen.end()) Log(Call, open->second);
  }

  std::set<std::string> FWatched;
  plat::TFileSystemCalls* FPrevious;
  std::map<int, std::string> FOpen;
  std::vector<std::string> FCalls;
};

}  // namespace larderix::test
