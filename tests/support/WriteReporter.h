#pragma once
// WriteReporter: file faults for a child process killed at a chosen write. It reports
// every write to the parent ("write OFFSET") and stops the process for good before its
// write number PauseAt, telling the parent "paused"; the parent then kills it.

#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "tests/support/FileFaults.h"

namespace qdb::test {

class WriteReporter : public FileFaults {
public:
  explicit WriteReporter(int PauseAt) : FPauseAt(PauseAt) {}
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    if (++FWrites == FPauseAt) {
      std::cout << "paused" << std::endl;
      for (;;) pause();
    }
    std::cout << "write " << Offset << std::endl;
    return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  }

private:
  int FPauseAt;
  int FWrites = 0;
};

}  // namespace qdb::test
