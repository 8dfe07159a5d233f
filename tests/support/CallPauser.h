#pragma once
// CallPauser: counts the calls that change files and stops the process for good before
// call number PauseAt, telling the parent "paused" on its standard output, so that the
// parent can kill it there as a crash would.

#include <unistd.h>

#include <iostream>

#include "tests/support/FileFaults.h"

namespace qdb::test {

class CallPauser : public FileFaults {
public:
  explicit CallPauser(int PauseAt) : FPauseAt(PauseAt) {}
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    Step();
    return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  }
  int FSync(int Descriptor) override { return Step(), FileFaults::FSync(Descriptor); }
  int FDataSync(int Descriptor) override { return Step(), FileFaults::FDataSync(Descriptor); }
  int FTruncate(int Descriptor, off_t Length) override { return Step(), FileFaults::FTruncate(Descriptor, Length); }
  int Rename(const char* OldPath, const char* NewPath) override { return Step(), FileFaults::Rename(OldPath, NewPath); }
  int Steps() const { return FSteps; }

private:
  void Step() {
    if (++FSteps != FPauseAt) return;
    std::cout << "paused" << std::endl;
    for (;;) pause();
  }
  int FPauseAt;
  int FSteps = 0;
};

}  // namespace qdb::test
