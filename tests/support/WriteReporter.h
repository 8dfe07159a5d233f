#pragma once
// WriteReporter: file faults for a child process killed at a chosen write. It reports
// every write to the parent ("write OFFSET") and stops the process for good before its
// write number PauseAt, telling the parent "paused"; the parent then kills it
// (RunReportingChild).

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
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

// What the parent saw of a child that reports its writes and its commits
// ("committed N").
struct ChildRun {
  std::vector<std::int64_t> Writes;     // offsets, in order
  std::vector<std::size_t> CommitEnds;  // writes done when each commit returned
  bool Paused = false;
};

// Runs the scenario with (Path, PauseAt, Count) until it reported Count commits or
// paused, when it is killed with SIGKILL.
inline ChildRun RunReportingChild(const std::string& Scenario, const std::string& Path, int PauseAt, int Count) {
  ChildRun run;
  ChildProcess child = ChildProcess::Start(Scenario, {Path, std::to_string(PauseAt), std::to_string(Count)});
  for (std::string line = child.ReadLine(); line != "<eof>" && line != "<timeout>"; line = child.ReadLine()) {
    if (line == "paused") {
      run.Paused = true;
      child.Kill(SIGKILL);
      break;
    }
    if (line.rfind("write ", 0) == 0) run.Writes.push_back(std::stoll(line.substr(6)));
    if (line.rfind("committed ", 0) == 0) run.CommitEnds.push_back(run.Writes.size());
    if (run.CommitEnds.size() == std::size_t(Count)) break;
  }
  EXPECT_EQ(child.Wait(), run.Paused ? 128 + SIGKILL : 0);
  return run;
}

}  // namespace qdb::test
