// Byte locks and share modes of database files between two handles: once with the
// second handle in this process, once in another process.

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/storage/file/DatabaseFileCommands.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace qdb::test {
namespace {

// Who runs a step: this test's own handle, or the peer.
enum class Side { Me, Peer, KillPeer };

// Command may hold "$" for the path of the file. Expected is compared with the whole answer, and
// is not looked at when the step kills the peer.
struct Step {
  Side Who;
  std::string Command;
  std::string Expected;
};

// NeedsProcess keeps a case out of the run where both handles live in this process.
struct LockCase {
  const char* Name;
  std::vector<Step> Steps;
  bool NeedsProcess = false;  // the step kills the peer
};

// The second handle: a command interpreter here or in a child process.
class Peer {
public:
  virtual ~Peer() = default;
  virtual std::string Ask(const std::string& Command) = 0;
  virtual void Kill() = 0;
};

// Both handles belong to one process here, so a conflict has to be noticed between two file
// objects and not only between processes.
class InProcessPeer : public Peer {
public:
  std::string Ask(const std::string& Command) override { return FCommands.Execute(Command); }
  void Kill() override { ADD_FAILURE() << "cannot kill a handle of this process"; }

private:
  DatabaseFileCommands FCommands;
};

// Strictly one line out and one line back: a command left unanswered would shift every later
// answer by one step.
class ChildPeer : public Peer {
public:
  std::string Ask(const std::string& Command) override {
    FChild.WriteLine(Command);
    return FChild.ReadLine();
  }
  void Kill() override {
    FChild.Kill(SIGKILL);
    // Waiting makes sure the child is gone before the next step tries the bytes it held. The
    // expected status is 128 plus the signal number, 137 where SIGKILL is 9.
    EXPECT_EQ(FChild.Wait(), 128 + SIGKILL);
  }

private:
  ChildProcess FChild = ChildProcess::Start("DatabaseFilePeer");
};

// Every case starts with both handles open as "rw none", so the cases about opening close both
// first. The steps run in order and build on the locks left by earlier ones.
const std::vector<LockCase>& LockCases() {
  // In the first case "lock 355 10" covers bytes 355 to 364 and is refused because the handle
  // already holds 360. The unlock after it still answers true, so the refused range did not cost
  // the handle its byte, and the second unlock answers false because nothing is held any more.
  static const std::vector<LockCase> cases = {
      {"the same handle cannot lock a byte twice",
       {{Side::Me, "lock 360 1", "true"},
        {Side::Me, "lock 360 1", "false"},
        {Side::Me, "lock 355 10", "false"},
        {Side::Me, "unlock 360 1", "true"},
        {Side::Me, "unlock 360 1", "false"}}},
      {"a byte the peer holds is blocked until it is released",
       {{Side::Peer, "lock 360 1", "true"},
        {Side::Me, "lock 360 1", "false"},
        {Side::Me, "islocked 360", "true"},
        {Side::Me, "islocked 361", "false"},
        {Side::Peer, "unlock 360 1", "true"},
        {Side::Me, "islocked 360", "false"},
        {Side::Me, "lock 360 1", "true"}}},
      {"the holder's own byte reads as locked and stays held",
       {{Side::Me, "lock 376 1", "true"},
        {Side::Me, "islocked 376", "true"},
        {Side::Peer, "lock 376 1", "false"},
        {Side::Peer, "islocked 376", "true"},
        {Side::Me, "islocked 376", "true"},
        {Side::Peer, "lock 376 1", "false"}}},
      {"closing an unrelated descriptor of the file keeps every lock",
       {{Side::Peer, "lock 358 1", "true"},
        {Side::Peer, "lock 359 1", "true"},
        {Side::Peer, "touch", "ok"},
        {Side::Me, "lock 358 1", "false"},
        {Side::Me, "lock 359 1", "false"},
        {Side::Me, "touch", "ok"},
        {Side::Me, "lock 359 1", "false"}}},
      {"killing the holder frees its locks",
       {{Side::Peer, "lock 360 1", "true"},
        {Side::Peer, "lock 5000 100", "true"},
        {Side::Me, "lock 360 1", "false"},
        {Side::KillPeer, "", ""},
        {Side::Me, "lock 360 1", "true"},
        {Side::Me, "lock 5000 100", "true"}},
       true},
      {"an exclusive open blocks other opens and the reverse",
       {{Side::Peer, "close", "ok"},
        {Side::Me, "close", "ok"},
        {Side::Peer, "open $ rw excl", "ok"},
        {Side::Me, "open $ rw none", "error 30364"},
        {Side::Me, "open $ ro none", "error 30364"},
        {Side::Peer, "close", "ok"},
        {Side::Me, "open $ rw excl", "ok"},
        {Side::Peer, "open $ ro none", "error 30364"},
        {Side::Peer, "open $ rw excl", "error 30364"},
        {Side::Me, "close", "ok"},
        {Side::Peer, "open $ rw excl", "ok"}}},
      {"a file opened read-only still locks its bytes",
       {{Side::Peer, "close", "ok"},
        {Side::Me, "close", "ok"},
        {Side::Peer, "open $ ro none", "ok"},
        {Side::Me, "open $ ro none", "ok"},
        {Side::Peer, "lock 360 1", "true"},
        {Side::Me, "lock 360 1", "false"},
        {Side::Me, "islocked 360", "true"}}},
  };
  return cases;
}

// Replaces the first "$" only and leaves other commands as they are. The path must not contain
// blanks, because the interpreter splits its line at them.
std::string WithPath(std::string Command, const std::string& Path) {
  const auto at = Command.find('$');
  if (at != std::string::npos) Command.replace(at, 1, Path);
  return Command;
}

// The parameter chooses where the second handle lives: true for a child process, false for this
// one.
class DatabaseFileLocks : public ::testing::TestWithParam<bool> {
protected:
  bool InOtherProcess() const { return GetParam(); }

  void Run(const LockCase& c) {
    // Each case gets its own directory and file, so no lock carries over. Being declared first,
    // the directory is destroyed last, after both handles.
    TempDir dir;
    const std::string path = dir.File("book.lrx");
    DatabaseFileCommands me;
    // Creates the file, then closes it, so that both sides open it afresh through the same command
    // and in the same share mode.
    me.File.CreateAndOpenFile(path);
    me.File.CloseFile();
    std::unique_ptr<Peer> peer;
    if (InOtherProcess())
      peer = std::make_unique<ChildPeer>();
    else
      peer = std::make_unique<InProcessPeer>();
    // A failed assertion leaves only this Run; the test goes on with the next case.
    ASSERT_EQ(peer->Ask(WithPath("open $ rw none", path)), "ok");
    ASSERT_EQ(me.Execute(WithPath("open $ rw none", path)), "ok");
    for (const Step& step : c.Steps) {
      SCOPED_TRACE(step.Command);
      const std::string command = WithPath(step.Command, path);
      switch (step.Who) {
        // A wrong answer is recorded and the remaining steps still run, so later failures in a
        // case may only follow from the first one.
        case Side::Me: EXPECT_EQ(me.Execute(command), step.Expected); break;
        case Side::Peer: EXPECT_EQ(peer->Ask(command), step.Expected); break;
        case Side::KillPeer: peer->Kill(); break;
      }
    }
  }
};

TEST_P(DatabaseFileLocks, FollowTheLockRules) {
  for (const LockCase& c : LockCases()) {
    // Without a second process there is nothing to kill, so the case is passed over and not
    // counted as a failure.
    if (c.NeedsProcess && !InOtherProcess()) continue;
    SCOPED_TRACE(c.Name);
    Run(c);
  }
}

// Runs the whole table twice; the suffix in the test's name tells which kind of peer failed.
INSTANTIATE_TEST_SUITE_P(SecondHandle, DatabaseFileLocks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "InAnotherProcess" : "InThisProcess";
                         });

}  // namespace
}  // namespace qdb::test
