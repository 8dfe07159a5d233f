#pragma once
// Multi-process tests: a test program starts itself again as a child that runs one
// named scenario, and talks to it line by line over the child's stdin and stdout.
//
//   QDB_CHILD_SCENARIO(HoldLock) {            // args: the strings given to Start
//     ... take the lock ...
//     std::cout << "locked" << std::endl;     // tell the parent
//     std::string line; std::getline(std::cin, line);   // wait for "release"
//     return 0;                               // the child's exit code
//   }
//
//   ChildProcess child = ChildProcess::Start("HoldLock", {path});
//   EXPECT_EQ(child.ReadLine(), "locked");
//   child.WriteLine("release");
//   EXPECT_EQ(child.Wait(), 0);

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qdb::test {

using ChildScenario = int (*)(const std::vector<std::string>& args);

// Registers a scenario under a name; used through QDB_CHILD_SCENARIO.
bool RegisterChildScenario(const char* name, ChildScenario scenario);

// Runs the scenario named by argv when the program was started as a child; returns
// false when it was not.
bool RunChildScenarioIfAsked(int argc, char** argv, int& exitCode);

class ChildProcess {
public:
  static ChildProcess Start(const std::string& scenario, const std::vector<std::string>& args = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();  // kills a child that is still running

  // The next line the child wrote, without its newline. Fails the test (and returns
  // "<timeout>" or "<eof>") when none comes in time.
  std::string ReadLine(std::chrono::seconds timeout = std::chrono::seconds(60));
  // The next line when the child has written a whole one already, else nothing; never
  // waits, so a test can go on serving its own event loop meanwhile.
  std::optional<std::string> TryReadLine();
  // Whether the child's output has ended and every line of it was taken.
  bool OutputEnded() const { return FOutputEnded && FPending.find('\n') == std::string::npos; }
  void WriteLine(const std::string& line);

  void Kill(int signal);
  // The exit code, or 128 + the signal number for a child ended by a signal.
  int Wait();

  pid_t Pid() const { return FPid; }

private:
  enum class ReadResult { Read, NothingYet, Closed };
  bool TakePendingLine(std::string& line);
  // Waits up to timeoutMs for output and adds what came to FPending.
  ReadResult ReadMore(int timeoutMs);

  ChildProcess(pid_t pid, int toChild, int fromChild) : FPid(pid), FToChild(toChild), FFromChild(fromChild) {}

  pid_t FPid;
  int FToChild;
  int FFromChild;
  std::string FPending;
  bool FOutputEnded = false;
  bool FWaited = false;
  int FExitCode = -1;
};

}  // namespace qdb::test

#define QDB_CHILD_SCENARIO(name)                                                              \
  static int QdbChildScenario_##name(const std::vector<std::string>& args);                   \
  [[maybe_unused]] static const bool kQdbChildScenario_##name =                               \
      ::qdb::test::RegisterChildScenario(#name, &QdbChildScenario_##name);                    \
  static int QdbChildScenario_##name([[maybe_unused]] const std::vector<std::string>& args)
