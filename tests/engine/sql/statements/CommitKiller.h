#pragma once
// CommitKiller: file faults that end the process (SIGKILL) at a chosen write or sync of
// one database file (its journal's calls are not counted), counted over the stretches
// (commits) it watches from the one it was armed in. A write it dies at reaches the
// file not at all, or its first half (a torn write).

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <utility>

#include "tests/support/FileFaults.h"

namespace qdb::test {

enum class TDeath { Write, TornWrite, Sync };

inline const char* DeathName(TDeath Death) {
  return Death == TDeath::Write ? "write" : Death == TDeath::TornWrite ? "torn" : "sync";
}

inline TDeath DeathNamed(const std::string& Name) {
  return Name == "write" ? TDeath::Write : Name == "torn" ? TDeath::TornWrite : TDeath::Sync;
}

class CommitKiller : public FileFaults {
public:
  explicit CommitKiller(std::string Path) : FPath(std::move(Path)) {}
  // Dies at call At of the kind Death names, counted from the next watched stretch.
  void Arm(TDeath Death, int At) {
    FDeath = Death;
    FLeft = At;
  }
  void Watch(bool Watching) { FArmed = Watching && FLeft > 0; }

  int Open(const char* Path, int Flags, mode_t Mode) override {
    const int descriptor = FileFaults::Open(Path, Flags, Mode);
    if (descriptor >= 0 && FPath == Path) FDatabaseFile = descriptor;
    return descriptor;
  }
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    if (FArmed && Descriptor == FDatabaseFile && FDeath != TDeath::Sync && --FLeft == 0) {
      if (FDeath == TDeath::TornWrite) FileFaults::PWrite(Descriptor, Buffer, Count / 2, Offset);
      raise(SIGKILL);
    }
    return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  }
  int FDataSync(int Descriptor) override {
    if (FArmed && Descriptor == FDatabaseFile && FDeath == TDeath::Sync && --FLeft == 0) raise(SIGKILL);
    return FileFaults::FDataSync(Descriptor);
  }

private:
  std::string FPath;
  int FDatabaseFile = -1;
  bool FArmed = false;
  TDeath FDeath = TDeath::Write;
  int FLeft = 0;
};

}  // namespace qdb::test
