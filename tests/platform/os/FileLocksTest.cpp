// Byte locks and share modes of TFileHandle. Locks between processes are tested with
// the database file that uses them.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/os/FileHandle.h"
#include "platform/os/FileLocks.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

namespace plat {
namespace {

using qdb::test::FileFaults;
using qdb::test::TempDir;

// POSIX lets fcntl report a conflicting lock with either of these codes, so the tests accept both.
bool IsContention(const TSysResult& Result) { return Result.ErrorCode() == EAGAIN || Result.ErrorCode() == EACCES; }

class FileLocksTest : public ::testing::Test {
protected:
  // Each test starts with the file created and held by the first handle; the second stays closed
  // until a test opens it with the access it needs.
  void SetUp() override { Open(first, TFileAccess::ReadWrite, TFileShare::DenyNone, TFileCreation::CreateAlways); }

  // The default is OpenExisting, so that further handles join the file the first one made. A
  // failed ASSERT here leaves only this helper, not the calling test.
  void Open(TFileHandle& Handle, TFileAccess Access, TFileShare Share,
            TFileCreation Creation = TFileCreation::OpenExisting) {
    ASSERT_TRUE(Handle.OpenShared(Path(), Access, Creation, Share).Ok());
  }
  std::string Path() const { return dir.File("locked"); }
  bool Locked(TFileHandle& Handle, std::int64_t Offset, std::int64_t Count = 1) {
    bool locked = false;
    EXPECT_TRUE(Handle.IsRangeLocked(Offset, Count, locked).Ok());
    return locked;
  }

  TempDir dir;
  TFileHandle first;
  TFileHandle second;
};

// A handle refuses ranges that overlap its own, although the system would let one owner lock the
// same bytes twice. Unlocking needs exactly the range that was locked.
TEST_F(FileLocksTest, OneHandleKeepsATableOfItsRanges) {
  ASSERT_TRUE(first.LockRange(10, 4).Ok());
  struct Case {
    const char* Name;
    TSysResult (TFileHandle::*Call)(std::int64_t, std::int64_t);
    std::int64_t Offset, Count;
    int Error;
  };
  // These run in order against the held bytes 10 to 13. The range at 13 with count 5 shares byte
  // 13 and is refused; the one at 14 only touches the held range and is the one case that
  // succeeds. The sentinel case starts on the last byte before the sentinels and reaches one byte
  // into them.
  const Case cases[] = {
      {"the same range again", &TFileHandle::LockRange, 10, 4, EAGAIN},
      {"a range sharing one byte", &TFileHandle::LockRange, 13, 5, EAGAIN},
      {"a count of 0 (to the end of the file)", &TFileHandle::LockRange, 20, 0, EINVAL},
      {"a negative count", &TFileHandle::LockRange, 20, -1, EINVAL},
      {"a range into the share-mode sentinels", &TFileHandle::LockRange, kShareSentinelOffset - 1, 2, EINVAL},
      {"unlocking a range not held", &TFileHandle::UnlockRange, 20, 1, ENOLCK},
      {"unlocking part of a held range", &TFileHandle::UnlockRange, 10, 1, ENOLCK},
      {"unlocking a count of 0", &TFileHandle::UnlockRange, 10, 0, EINVAL},
      {"a neighbouring range", &TFileHandle::LockRange, 14, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ((first.*c.Call)(c.Offset, c.Count).ErrorCode(), c.Error);
  }
  // Neighbouring ranges are not merged; each stays an entry of its own, which is why (10, 4) can
  // be unlocked below and leave (14, 1) held.
  EXPECT_EQ(first.LockedRanges(), (std::vector<TByteRange>{{10, 4}, {14, 1}}));

  ASSERT_TRUE(first.UnlockRange(10, 4).Ok());
  EXPECT_EQ(first.UnlockRange(10, 4).ErrorCode(), ENOLCK);
  EXPECT_EQ(first.LockedRanges(), (std::vector<TByteRange>{{14, 1}}));
  bool locked = true;
  EXPECT_EQ(first.IsRangeLocked(0, 0, locked).ErrorCode(), EINVAL);
}

TEST_F(FileLocksTest, TwoHandlesOfOneProcessExcludeEachOther) {
  Open(second, TFileAccess::ReadWrite, TFileShare::DenyNone);
  ASSERT_TRUE(first.LockRange(100, 1).Ok());
  EXPECT_TRUE(IsContention(second.LockRange(100, 1)));
  // Bytes 90 to 109 include the held byte 100, so one shared byte is enough for a refusal.
  EXPECT_TRUE(IsContention(second.LockRange(90, 20)));
  EXPECT_TRUE(Locked(second, 100));
  EXPECT_FALSE(Locked(second, 101));

  // The holder sees its own byte locked without losing it.
  EXPECT_TRUE(Locked(first, 100));
  EXPECT_TRUE(IsContention(second.LockRange(100, 1)));

  // Another descriptor of the same file opened and closed leaves the lock alone.
  TFileHandle unrelated;
  // Classic POSIX record locks belong to the process: closing any descriptor of the file would
  // drop them, and two handles of one process would not conflict at all. Locks tied to the open
  // file itself have neither property, and this test relies on that.
  ASSERT_TRUE(unrelated.Open(Path(), TFileAccess::ReadWrite, TFileCreation::OpenExisting).Ok());
  ASSERT_TRUE(unrelated.Close().Ok());
  EXPECT_TRUE(IsContention(second.LockRange(100, 1)));

  ASSERT_TRUE(first.UnlockRange(100, 1).Ok());
  EXPECT_FALSE(Locked(second, 100));
  EXPECT_TRUE(second.LockRange(100, 1).Ok());
  ASSERT_TRUE(second.Close().Ok());
  EXPECT_TRUE(first.LockRange(100, 1).Ok());  // closing released it
}

TEST_F(FileLocksTest, AHandleForReadingTakesExclusiveLocksAndRefusesWrites) {
  Open(second, TFileAccess::Read, TFileShare::DenyNone);
  TFileHandle third;
  Open(third, TFileAccess::Read, TFileShare::DenyNone);
  // The system grants an exclusive fcntl lock only on a descriptor open for writing. A handle
  // opened for reading therefore needs a writable descriptor underneath, and has to refuse writes
  // by itself.
  ASSERT_TRUE(second.LockRange(7, 1).Ok());
  EXPECT_TRUE(IsContention(third.LockRange(7, 1)));  // readers exclude each other too
  EXPECT_TRUE(IsContention(first.LockRange(7, 1)));

  // Starts at -1 to show that a refused write still sets the count to 0.
  std::int64_t done = -1;
  EXPECT_EQ(second.WriteAt("x", 1, 0, done).ErrorCode(), EBADF);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(second.SetSize(0).ErrorCode(), EBADF);
  char byte;
  // Nothing was ever written to the file, so this read meets its end at once, which is a success.
  EXPECT_TRUE(second.ReadAt(&byte, 1, 0, done).Ok());
}

TEST_F(FileLocksTest, WhereOnlyReadingIsAllowedLocksAreShared) {
  {
    FileFaults faults;
    // One refusal is queued, so the second open, for reading only, goes through; that accounts for
    // the two calls counted below.
    faults.Fail(FileFaults::Call::Open, EACCES);  // the read-write open is refused
    Open(second, TFileAccess::Read, TFileShare::DenyNone);
    EXPECT_EQ(faults.Calls(FileFaults::Call::Open), 2);
  }
  // With a read-only descriptor the handle can take only a shared lock. It still keeps a writer's
  // exclusive lock off byte 7, and is itself kept off byte 8 once the writer holds that.
  ASSERT_TRUE(second.LockRange(7, 1).Ok());
  EXPECT_TRUE(IsContention(first.LockRange(7, 1)));
  EXPECT_TRUE(Locked(first, 7));
  ASSERT_TRUE(first.LockRange(8, 1).Ok());
  EXPECT_TRUE(IsContention(second.LockRange(8, 1)));
}

TEST_F(FileLocksTest, AFailedLockCallChangesNothing) {
  {
    FileFaults faults;
    faults.Fail(FileFaults::Call::FcntlLock, EIO);
    // The range may enter the table only after the system has granted it; otherwise the handle
    // would list a lock it does not have.
    EXPECT_EQ(first.LockRange(3, 1).ErrorCode(), EIO);
  }
  EXPECT_TRUE(first.LockedRanges().empty());
  ASSERT_TRUE(first.LockRange(3, 1).Ok());
  {
    FileFaults faults;
    faults.Fail(FileFaults::Call::FcntlLock, EIO);
    // After a failed unlock the range stays in the table, so the same call can be made again, as
    // the last line does.
    EXPECT_EQ(first.UnlockRange(3, 1).ErrorCode(), EIO);
  }
  EXPECT_EQ(first.LockedRanges().size(), 1u);
  EXPECT_TRUE(first.UnlockRange(3, 1).Ok());
}

TEST(TFileHandleShareModes, FollowTheRulesOfSharing) {
  struct Side {
    TFileAccess Access;
    TFileShare Share;
  };
  struct Case {
    const char* Name;
    Side Open;
    Side Then;
    int Error;
  };
  constexpr auto R = TFileAccess::Read;
  constexpr auto RW = TFileAccess::ReadWrite;
  constexpr auto None = TFileShare::DenyNone;
  constexpr auto DenyWrite = TFileShare::DenyWrite;
  constexpr auto Exclusive = TFileShare::Exclusive;
  // An open is checked both ways: its access against what the first handle denies, and what it
  // denies against the access the first handle has. Two readers denying writers get along because
  // neither writes, while a reader denying writers and a writer conflict in either order.
  const Case cases[] = {
      {"two sharing writers", {RW, None}, {RW, None}, 0},
      {"exclusive, then a reader", {RW, Exclusive}, {R, None}, EBUSY},
      {"a reader, then exclusive", {R, None}, {RW, Exclusive}, EBUSY},
      {"exclusive, then exclusive", {RW, Exclusive}, {RW, Exclusive}, EBUSY},
      {"two readers denying writers", {R, DenyWrite}, {R, DenyWrite}, 0},
      {"denying writers, then a reader", {R, DenyWrite}, {R, None}, 0},
      {"denying writers, then a writer", {R, DenyWrite}, {RW, None}, EBUSY},
      {"a writer, then denying writers", {RW, None}, {R, DenyWrite}, EBUSY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    TFileHandle open, then;
    ASSERT_TRUE(open.OpenShared(dir.File("f"), c.Open.Access, TFileCreation::CreateAlways, c.Open.Share).Ok());
    const TSysResult result = then.OpenShared(dir.File("f"), c.Then.Access, TFileCreation::OpenExisting, c.Then.Share);
    EXPECT_EQ(result.ErrorCode(), c.Error);
    EXPECT_EQ(then.IsOpen(), c.Error == 0);
    // Once the first handle closes, the second one opens.
    ASSERT_TRUE(open.Close().Ok());
    // Where the second open had already succeeded, this opens a handle that is still open, so its
    // own earlier share mode must not stand in the way.
    EXPECT_TRUE(then.OpenShared(dir.File("f"), c.Then.Access, TFileCreation::OpenExisting, c.Then.Share).Ok());
  }
}

// Stands for a replacement that renames a new file over the path while a handle is
// between its open and its share mode: the first lock call moves Replacement over Path.
class ReplaceBeforeShareMode : public FileFaults {
public:
  ReplaceBeforeShareMode(std::string Replacement, std::string Path)
      : FReplacement(std::move(Replacement)), FPath(std::move(Path)) {}
  int FcntlLock(int Descriptor, int Command, struct flock* Lock) override {
    // A non-empty name means the swap is still to come. Clearing it makes the swap happen once, so
    // lock calls made after the handle has turned to the new file pass straight through.
    if (!FReplacement.empty()) {
      // A failed rename is reported as a failed lock call, so the test cannot pass without the
      // swap.
      if (plat::TFileSystemCalls::Rename(FReplacement.c_str(), FPath.c_str()) != 0) return -1;
      FReplacement.clear();
    }
    return FileFaults::FcntlLock(Descriptor, Command, Lock);
  }

private:
  std::string FReplacement;
  std::string FPath;
};

TEST(TFileHandleShareModes, HoldTheFileThePathNamesOnceTheShareModeIsTaken) {
  struct Case {
    const char* Name;
    TFileAccess Access;
    TFileShare Share;
  };
  const Case cases[] = {
      {"an exclusive writer", TFileAccess::ReadWrite, TFileShare::Exclusive},
      {"a reader denying writers", TFileAccess::Read, TFileShare::DenyWrite},
      {"a sharing reader", TFileAccess::Read, TFileShare::DenyNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string path = dir.File("db"), replacement = dir.File("db.tmp");
    TFileHandle maker;
    ASSERT_TRUE(maker.Open(path, TFileAccess::Write, TFileCreation::CreateAlways).Ok());
    // Opening the second path on the same handle also lets go of the first file, so nothing but
    // the handle under test holds it later.
    ASSERT_TRUE(maker.Open(replacement, TFileAccess::Write, TFileCreation::CreateAlways).Ok());
    ASSERT_TRUE(maker.Close().Ok());
    struct stat newFile {};
    // The inode number is taken now because the temporary name is gone after the swap; a rename
    // keeps the number.
    ASSERT_EQ(::stat(replacement.c_str(), &newFile), 0);
    TFileHandle handle;
    {
      ReplaceBeforeShareMode replace(replacement, path);
      // The old file is open when the first lock call swaps the names. The handle has to notice
      // that the path now leads elsewhere and end up on the new file.
      ASSERT_TRUE(handle.OpenShared(path, c.Access, TFileCreation::OpenExisting, c.Share).Ok());
    }
    struct stat held {};
    ASSERT_EQ(::fstat(handle.Descriptor(), &held), 0);
    EXPECT_EQ(held.st_ino, newFile.st_ino);
    // The share mode now guards the file of that name.
    TFileHandle other;
    // An exclusive open conflicts with each of the three modes, even the sharing reader. Had the
    // handle kept the old file, the new one would be free and this open would succeed.
    EXPECT_EQ(other.OpenShared(path, TFileAccess::ReadWrite, TFileCreation::OpenExisting, TFileShare::Exclusive)
                  .ErrorCode(),
              EBUSY);
  }
}

TEST(TFileHandleShareModes, AFileRemovedBeforeTheShareModeIsNotHeld) {
  TempDir dir;
  const std::string path = dir.File("db");
  TFileHandle maker;
  ASSERT_TRUE(maker.Open(path, TFileAccess::Write, TFileCreation::CreateAlways).Ok());
  ASSERT_TRUE(maker.Close().Ok());
  struct RemoveBeforeShareMode : FileFaults {
    std::string Path;
    int FcntlLock(int Descriptor, int Command, struct flock* Lock) override {
      // The exchange empties Path before unlink runs, so the file is removed once; the temporary
      // string it returns lives until the call is over.
      if (!Path.empty()) ::unlink(std::exchange(Path, "").c_str());
      return FileFaults::FcntlLock(Descriptor, Command, Lock);
    }
  } remove;
  remove.Path = path;
  TFileHandle handle;
  // The handle already had the file open when its name went. It must give the file up and report
  // ENOENT, as if the file had been missing from the start.
  EXPECT_EQ(handle.OpenShared(path, TFileAccess::ReadWrite, TFileCreation::OpenExisting, TFileShare::Exclusive)
                .ErrorCode(),
            ENOENT);
  EXPECT_FALSE(handle.IsOpen());
}

}  // namespace
}  // namespace plat
