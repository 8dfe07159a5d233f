// Whole-database rewrites on a file system that fails. For compaction in place and into
// a new file, the password change, the settings change and the repair, of a plain and
// an encrypted small book: every write, sync, truncation and rename of a clean run
// fails once with ENOSPC and once with EIO, and a child process is killed before each
// of those calls (a seeded sample where there are many). Reopened, the database is the
// original or the complete result, every row, under the old or the new password; a
// failure names its cause and leaves no file it made. So it is, repaired where it asks,
// after a power cut after any of those calls (what was written after a file's or the
// folder's last sync lost). The clean run's calls never remove or cut the database's
// own path, and the new file is synced once, before its rename (its commits only start
// writing it out), the folder after.
// QDB_WHOLE_FAULTS=0, QDB_WHOLE_KILLS=0 and QDB_WHOLE_POWER_CUTS=0 run every call,
// other values that many, seeded.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "platform/os/SysResult.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/sessioncomponents/SmallBook.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CallPauser.h"
#include "tests/support/FileFaults.h"
#include "tests/support/PowerCutRecorder.h"
#include "tests/support/SeededSample.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;
const std::vector<Call> kChangingCalls = {Call::PWrite, Call::FSync, Call::FDataSync, Call::FTruncate, Call::Rename};
constexpr const char* kOldPassword = "old secret";
constexpr const char* kNewPassword = "new secret";

struct Operation {
  const char* Name;
  // The path of the result, relative to the book's folder.
  const char* ResultFile;
  // Whether the result is under the new password.
  bool NewPassword;
  std::function<void(TQDBDatabase&, const std::string& Folder)> Run;
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"compaction in place", "Book.lrx", false, [](TQDBDatabase& Db, const std::string&) { Db.CompactDatabase(); }},
      {"compaction into a new file", "Copy.lrx", false,
       [](TQDBDatabase& Db, const std::string& Folder) { Db.CompactDatabase(Folder + "/Copy.lrx"); }},
      {"password change", "Book.lrx", true, [](TQDBDatabase& Db, const std::string&) { Db.ChangePassword(kNewPassword); }},
      {"settings change", "Book.lrx", false,
       [](TQDBDatabase& Db, const std::string&) {
         std::string log;
         Db.ChangeDatabaseSettings(log, false, Db.Password, Db.CryptoAlgorithm, 4096, 8, 100);
       }},
      {"repair", "Book.lrx", false, [](TQDBDatabase& Db, const std::string&) { Db.RepairDatabase(); }},
  };
  return operations;
}

const Operation& OperationNamed(const std::string& Name) {
  for (const Operation& operation : Operations())
    if (Name == operation.Name) return operation;
  throw std::invalid_argument(Name);
}

// Each run of a fault is a whole operation, and a clean run makes hundreds of calls.
template <class T>
std::vector<T> Sample(std::vector<T> All, const char* Variable, int Default) {
  return SeededSample(std::move(All), Variable, Default, 26);
}

std::string FolderOf(const std::string& Path) { return Path.substr(0, Path.rfind('/')); }

// Records the calls that change files, by path, in order.
class CallLog : public FileFaults {
public:
  int Open(const char* Path, int Flags, mode_t Mode) override {
    const int descriptor = FileFaults::Open(Path, Flags, Mode);
    if (descriptor >= 0) FPaths[descriptor] = Path;
    return descriptor;
  }
  int FSync(int Descriptor) override { return Note("sync", Descriptor), FileFaults::FSync(Descriptor); }
  int FDataSync(int Descriptor) override { return Note("sync", Descriptor), FileFaults::FDataSync(Descriptor); }
  int StartWriteBack(int Descriptor) override {
    return Note("write-back", Descriptor), FileFaults::StartWriteBack(Descriptor);
  }
  int FTruncate(int Descriptor, off_t Length) override {
    return Note("truncate", Descriptor), FileFaults::FTruncate(Descriptor, Length);
  }
  int Unlink(const char* Path) override { return Entries.push_back("unlink " + std::string(Path)), FileFaults::Unlink(Path); }
  int Rename(const char* OldPath, const char* NewPath) override {
    Entries.push_back("rename " + std::string(OldPath) + " " + NewPath);
    return FileFaults::Rename(OldPath, NewPath);
  }
  std::vector<std::string> Entries;

private:
  void Note(const char* What, int Descriptor) { Entries.push_back(std::string(What) + " " + FPaths[Descriptor]); }
  std::map<int, std::string> FPaths;
};

// Runs an operation on the book (args: path, password, operation, PauseAt); without a
// pause it prints the number of changing calls it made.
QDB_CHILD_SCENARIO(RewriteBook) {
  InitializeEngine();
  {
    auto database = BookComponent(args.at(0), args.at(1));
    CallPauser pauser(std::stoi(args.at(3)));
    OperationNamed(args.at(2)).Run(*database, FolderOf(args.at(0)));
    std::cout << "calls " << pauser.Steps() << std::endl;
  }
  FinalizeEngine();
  return 0;
}

class WholeDatabaseFaultTest : public DatabaseFileTest, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    if (GetParam()) OldPassword = kOldPassword;
    BuildBook(Path, {OldPassword, 512});
    Original = FileBytes(Path);
    Content = BookContent(Path, OldPassword);
  }
  void RestoreOriginal() {
    for (const std::string& name : Dir.Entries()) std::filesystem::remove(Dir.File(name));
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Original;
  }
  std::string PasswordAfter(const Operation& Op) const { return Op.NewPassword ? kNewPassword : OldPassword; }

  // The content of a file under either password, or "" when it cannot be read.
  static std::string ReadableContent(const std::string& File, const std::vector<std::string>& Passwords) {
    for (const std::string& password : Passwords) {
      try {
        return BookContent(File, password);
      } catch (const plat::Exception&) {
        // the other password, or unreadable
      }
    }
    return "";
  }

  // The content of a file under either password, repaired first where it asks for it,
  // or "" when it cannot be read.
  std::string RepairedContent(const std::string& File, const std::vector<std::string>& Passwords) const {
    const std::string content = ReadableContent(File, Passwords);
    if (content == Content) return content;
    for (const std::string& password : Passwords) {
      try {
        BookComponent(File, password, "Repair")->RepairDatabase();
        return BookContent(File, password);
      } catch (const plat::Exception&) {
        // the other password, or beyond repair
      }
    }
    return content;
  }

  // The book and the result: the original, or the complete result; nothing else left.
  void ExpectOriginalOrResult(const Operation& Op, bool& Completed) {
    const std::string result = Dir.File(Op.ResultFile);
    const std::vector<std::string> passwords = {OldPassword, PasswordAfter(Op)};
    EXPECT_EQ(ReadableContent(Path, passwords), Content);
    std::vector<std::string> files = Dir.Entries();
    std::sort(files.begin(), files.end());
    if (result != Path) {
      Completed = std::filesystem::exists(result);
      if (Completed) {
        EXPECT_EQ(ReadableContent(result, passwords), Content);
      }
      EXPECT_EQ(FileBytes(Path), Original);
    } else {
      Completed = FileBytes(Path) != Original;
    }
    for (const std::string& file : files)
      EXPECT_TRUE(file == "Book.lrx" || (Completed && Dir.File(file) == result)) << file;
  }

  std::string OldPassword;
  std::string Original;
  std::string Content;
};

INSTANTIATE_TEST_SUITE_P(Books, WholeDatabaseFaultTest, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "Encrypted" : "Plain"; });

TEST_P(WholeDatabaseFaultTest, TheCleanRunNeverRemovesTheBookAndSyncsTheNewFileOnceBeforeItsRename) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.Name);
    RestoreOriginal();
    const std::string result = Dir.File(op.ResultFile), written = result + ".tmp";
    CallLog log;
    {
      auto database = BookComponent(Path, OldPassword);
      op.Run(*database, Dir.Path());
    }
    const auto at = [&](const std::string& Entry) {
      return std::find(log.Entries.begin(), log.Entries.end(), Entry) - log.Entries.begin();
    };
    const auto renamed = at("rename " + written + " " + result);
    ASSERT_LT(std::size_t(renamed), log.Entries.size());
    // The new file's commits skip their syncs and only start writing their pages out:
    // it is synced once, whole, before it takes its place.
    const auto synced = at("sync " + written);
    EXPECT_LT(synced, renamed);
    EXPECT_EQ(std::count(log.Entries.begin(), log.Entries.end(), "sync " + written), 1);
    const auto lastWriteBack =
        std::find(log.Entries.rbegin(), log.Entries.rend(), "write-back " + written).base() - log.Entries.begin() - 1;
    EXPECT_GE(lastWriteBack, 0);
    EXPECT_LT(lastWriteBack, synced);
    EXPECT_EQ(std::find(log.Entries.begin() + renamed, log.Entries.end(), "sync " + Dir.Path()) == log.Entries.end(),
              false);
    for (const std::string& entry : log.Entries) {
      EXPECT_NE(entry, "unlink " + Path);
      EXPECT_NE(entry, "truncate " + Path);
    }
    bool completed = false;
    ExpectOriginalOrResult(op, completed);
    EXPECT_TRUE(completed);
  }
}

TEST_P(WholeDatabaseFaultTest, AFullDiskOrAnIOErrorAtAnyCallKeepsTheOriginalOrGivesTheResult) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.Name);
    RestoreOriginal();
    int counts[FileFaults::kCallKinds] = {};
    {
      auto database = BookComponent(Path, OldPassword);
      FileFaults clean;
      op.Run(*database, Dir.Path());
      for (Call call : kChangingCalls) counts[int(call)] = clean.Calls(call);
    }
    ASSERT_GT(counts[int(Call::PWrite)], 0);
    std::vector<std::pair<Call, int>> faults;
    for (Call call : kChangingCalls)
      for (int failing = 1; failing <= counts[int(call)]; ++failing) faults.emplace_back(call, failing);
    for (const auto& [call, failing] : Sample(faults, "QDB_WHOLE_FAULTS", 8)) {
        for (int error : {ENOSPC, EIO}) {
          SCOPED_TRACE("call kind " + std::to_string(int(call)) + " number " + std::to_string(failing) + " errno " +
                       std::to_string(error));
          RestoreOriginal();
          std::string message;
          {
            auto database = BookComponent(Path, OldPassword);
            FileFaults faults;
            faults.FailFrom(call, error, failing, failing);
            try {
              op.Run(*database, Dir.Path());
            } catch (const plat::Exception& e) {
              message = e.Message();
            }
          }
          bool completed = false;
          ExpectOriginalOrResult(op, completed);
          // A catalogue commit whose pages all reached the new file stands although a
          // sync after them failed; the new file then asks for repair, and the operation
          // ends refusing it (30454) without the sync's own cause.
          const bool namesCause = message.find(plat::SysErrorMessage(error)) != std::string::npos;
          const bool newFileNeedsRepair = call == Call::FDataSync && message.find("Native error: 30454") != std::string::npos;
          if (!message.empty()) {
            EXPECT_TRUE(namesCause || newFileNeedsRepair) << message;
          }
        }
    }
  }
}

TEST_P(WholeDatabaseFaultTest, APowerCutAfterAnyCallLeavesTheOriginalOrTheResult) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.Name);
    RestoreOriginal();
    std::vector<std::pair<std::size_t, std::map<std::string, std::string>>> cuts;
    {
      auto database = BookComponent(Path, OldPassword);
      PowerCutRecorder recorder(Dir.Path());
      op.Run(*database, Dir.Path());
      ASSERT_GT(recorder.Calls(), 10u);
      std::vector<std::size_t> calls;
      for (std::size_t call = 0; call <= recorder.Calls(); ++call) calls.push_back(call);
      for (std::size_t call : Sample(calls, "QDB_WHOLE_POWER_CUTS", 40))
        cuts.emplace_back(call, recorder.FilesAfterCut(call));
    }
    const std::vector<std::string> passwords = {OldPassword, PasswordAfter(op)};
    for (const auto& [call, files] : cuts) {
      SCOPED_TRACE("power cut after call " + std::to_string(call));
      for (const std::string& name : Dir.Entries()) std::filesystem::remove(Dir.File(name));
      for (const auto& [name, bytes] : files) WriteFileBytes(Dir.File(name), bytes);
      ASSERT_TRUE(files.count("Book.lrx"));
      EXPECT_EQ(RepairedContent(Path, passwords), Content);
      const std::string result = Dir.File(op.ResultFile);
      if (result != Path && files.count(op.ResultFile)) {
        EXPECT_EQ(RepairedContent(result, passwords), Content);
      }
    }
  }
}

TEST_P(WholeDatabaseFaultTest, AProcessKilledAtAnyCallLeavesTheOriginalOrTheResult) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.Name);
    RestoreOriginal();
    ChildProcess full = ChildProcess::Start("RewriteBook", {Path, OldPassword, op.Name, "0"});
    const std::string calls = full.ReadLine();
    ASSERT_EQ(calls.rfind("calls ", 0), 0u) << calls;
    ASSERT_EQ(full.Wait(), 0);
    const int total = std::stoi(calls.substr(6));
    std::vector<int> pauses;
    for (int call = 1; call <= total; ++call) pauses.push_back(call);
    for (int pauseAt : Sample(pauses, "QDB_WHOLE_KILLS", 5)) {
      SCOPED_TRACE("killed before call " + std::to_string(pauseAt) + " of " + std::to_string(total));
      RestoreOriginal();
      ChildProcess child = ChildProcess::Start("RewriteBook", {Path, OldPassword, op.Name, std::to_string(pauseAt)});
      ASSERT_EQ(child.ReadLine(), "paused");
      child.Kill(SIGKILL);
      EXPECT_EQ(child.Wait(), 128 + SIGKILL);
      // A killed run leaves its ".tmp" (and a repair its ".bak"): the book itself is whole.
      const std::vector<std::string> passwords = {OldPassword, PasswordAfter(op)};
      EXPECT_EQ(ReadableContent(Path, passwords), Content);
      const std::string result = Dir.File(op.ResultFile);
      if (result != Path && std::filesystem::exists(result)) {
        EXPECT_EQ(ReadableContent(result, passwords), Content);
      }
    }
  }
}

}  // namespace
}  // namespace qdb::test
