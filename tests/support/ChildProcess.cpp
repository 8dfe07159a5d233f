/*
 * Starts the running test program again as a child and exchanges text lines with it over two
 * pipes. Start forks and re-executes the binary with a flag, a scenario name and arguments; in the
 * new process RunChildScenarioIfAsked looks the name up in the registry and runs it. In the
 * parent, ReadMore gathers raw output in FPending, from which TakePendingLine cuts whole lines for
 * ReadLine and TryReadLine. Wait reaps the child and keeps its exit code.
 */
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

namespace qdb::test {

namespace {

constexpr const char* kChildFlag = "--qdb-child";

// A function-local static is built on first use, so static initializers in other source files can
// register scenarios in whatever order they run.
std::map<std::string, ChildScenario>& Scenarios() {
  static std::map<std::string, ChildScenario> scenarios;
  return scenarios;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

// The result lets QDB_CHILD_SCENARIO register from a static variable's initializer. A name
// registered twice keeps the later scenario.
bool RegisterChildScenario(const char* name, ChildScenario scenario) {
  Scenarios()[name] = scenario;
  return true;
}

// An unknown name also returns true, with exit code 99, so the caller still takes the process for
// a child.
bool RunChildScenarioIfAsked(int argc, char** argv, int& exitCode) {
  if (argc < 3 || std::strcmp(argv[1], kChildFlag) != 0) return false;
  auto it = Scenarios().find(argv[2]);
  if (it == Scenarios().end()) {
    std::fprintf(stderr, "unknown child scenario %s\n", argv[2]);
    exitCode = 99;
    return true;
  }
  exitCode = it->second(std::vector<std::string>(argv + 3, argv + argc));
  return true;
}

ChildProcess ChildProcess::Start(const std::string& scenario, const std::vector<std::string>& args) {
  int toChild[2], fromChild[2];
  // Close-on-exec keeps one child's pipes out of the next child; a write to a child that
  // has ended then fails as EPIPE and the test reports it, instead of SIGPIPE ending the
  // test program.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> argvText = {"/proc/self/exe", kChildFlag, scenario};
  argvText.insert(argvText.end(), args.begin(), args.end());

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Copies made by dup2 lack close-on-exec, so stdin and stdout survive execv.
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    close(toChild[0]);
    close(toChild[1]);
    close(fromChild[0]);
    close(fromChild[1]);
    std::vector<char*> argv;
    for (std::string& s : argvText) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    // Reached only when execv fails. Unlike exit, _exit neither runs the exit handlers nor flushes
    // the stdio buffers inherited from the parent.
    _exit(98);
  }
  // If the parent kept the write end of fromChild, it would never see end of file after the child
  // ended.
  close(toChild[0]);
  close(fromChild[1]);
  return ChildProcess(pid, toChild[1], fromChild[0]);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : FPid(other.FPid),
      FToChild(other.FToChild),
      FFromChild(other.FFromChild),
      FPending(std::move(other.FPending)),
      FOutputEnded(other.FOutputEnded),
      FWaited(other.FWaited),
      FExitCode(other.FExitCode) {
  // With these values the destructor of the moved-from object neither kills the child nor closes
  // its pipes.
  other.FPid = -1;
  other.FToChild = other.FFromChild = -1;
}

ChildProcess::~ChildProcess() {
  if (FPid > 0 && !FWaited) {
    kill(FPid, SIGKILL);
    Wait();
  }
  CloseIfOpen(FToChild);
  CloseIfOpen(FFromChild);
}

bool ChildProcess::TakePendingLine(std::string& line) {
  size_t newline = FPending.find('\n');
  if (newline == std::string::npos) return false;
  line = FPending.substr(0, newline);
  FPending.erase(0, newline + 1);
  return true;
}

// Reads at most 512 bytes once, which may be part of a line or several lines. poll comes first so
// that read does not block past the timeout.
ChildProcess::ReadResult ChildProcess::ReadMore(int timeoutMs) {
  for (;;) {
    pollfd pfd{FFromChild, POLLIN, 0};
    int ready = poll(&pfd, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ReadResult::NothingYet;
    char buf[512];
    ssize_t n = read(FFromChild, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FOutputEnded = true;
      return ReadResult::Closed;
    }
    FPending.append(buf, static_cast<size_t>(n));
    return ReadResult::Read;
  }
}

std::string ChildProcess::ReadLine(std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  while (!TakePendingLine(line)) {
    // The deadline is fixed once, so a child sending pieces of a line cannot extend it. The time
    // left is held at 0 or more because poll takes a negative timeout as no limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    switch (ReadMore(static_cast<int>(std::max<std::int64_t>(left.count(), 0)))) {
      case ReadResult::Read: break;
      case ReadResult::NothingYet: ADD_FAILURE() << "child wrote no line in time"; return "<timeout>";
      case ReadResult::Closed: ADD_FAILURE() << "child closed its output"; return "<eof>";
    }
  }
  return line;
}

std::optional<std::string> ChildProcess::TryReadLine() {
  std::string line;
  // An unfinished line stays in FPending for a later call.
  while (!TakePendingLine(line))
    if (ReadMore(0) != ReadResult::Read) return std::nullopt;
  return line;
}

void ChildProcess::WriteLine(const std::string& line) {
  std::string text = line + "\n";
  if (write(FToChild, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    ADD_FAILURE() << "cannot write to child";
}

void ChildProcess::Kill(int signal) { kill(FPid, signal); }

int ChildProcess::Wait() {
  // A reaped child cannot be waited for again, so later calls return the stored code.
  if (FWaited) return FExitCode;
  int status = 0;
  while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
  }
  FWaited = true;
  // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
  FExitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return FExitCode;
}

}  // namespace qdb::test
