/*
 * Checks operations on whole files by name: renaming without overwriting, telling whether two
 * paths lead to one file, asking for free space, copying, and replacing one file with another.
 * Each test works on real files in its own temporary folder and then looks at the contents and
 * names left there. Queued faults make single system calls fail, which brings out the fallback
 * paths and shows what a failure leaves behind.
 */
#include "platform/os/FileOperations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/os/ReplaceFile.h"
#include "tests/support/FileContent.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

namespace plat {
namespace {

using qdb::test::FileFaults;
using qdb::test::TempDir;
using Call = FileFaults::Call;

using qdb::test::ReadFile;
using qdb::test::WriteFile;

// Folder listings come in no fixed order, so both sides are sorted before they are compared.
std::vector<std::string> Sorted(std::vector<std::string> Names) {
  std::sort(Names.begin(), Names.end());
  return Names;
}

TEST(RenameNoReplace, MovesOntoAFreeNameAndNeverOverAnExistingOne) {
  struct TCase {
    const char* Name;
    bool FlagRefused;  // the file system refuses RENAME_NOREPLACE: link and unlink instead
    bool TargetExists;
    int Error;
  };
  const TCase cases[] = {
      {"free name", false, false, 0},
      {"taken name", false, true, EEXIST},
      {"free name, flag refused", true, false, 0},
      {"taken name, flag refused", true, true, EEXIST},
  };
  for (const TCase& c : cases) {
    TempDir dir;
    WriteFile(dir.File("a.db"), "database");
    if (c.TargetExists) WriteFile(dir.File("b.db"), "other");
    FileFaults faults;
    // The refusal sends the call down the link and unlink path. link itself fails with EEXIST on a
    // taken name, so the promise not to overwrite holds there too, and one link call is expected
    // in both refused cases.
    if (c.FlagRefused) faults.Fail(Call::RenameNoReplace, EINVAL);
    EXPECT_EQ(c.Error, RenameNoReplace(dir.File("a.db"), dir.File("b.db")).ErrorCode()) << c.Name;
    if (c.Error == 0) {
      EXPECT_EQ(std::vector<std::string>{"b.db"}, dir.Entries()) << c.Name;
      EXPECT_EQ("database", ReadFile(dir.File("b.db"))) << c.Name;
    } else {
      EXPECT_EQ("database", ReadFile(dir.File("a.db"))) << c.Name;
      EXPECT_EQ("other", ReadFile(dir.File("b.db"))) << c.Name;
    }
    EXPECT_EQ(c.FlagRefused ? 1 : 0, faults.Calls(Call::Link)) << c.Name;
  }
}

TEST(RenameNoReplace, AFailedUnlinkAfterTheLinkLeavesOnlyTheOldName) {
  TempDir dir;
  WriteFile(dir.File("a.db"), "database");
  FileFaults faults;
  faults.Fail(Call::RenameNoReplace, ENOSYS);
  // Only the first unlink fails, the one meant to remove the old name. The next must succeed,
  // since it takes back the new link and leaves a.db alone.
  faults.Fail(Call::Unlink, EACCES);
  EXPECT_EQ(EACCES, RenameNoReplace(dir.File("a.db"), dir.File("b.db")).ErrorCode());
  EXPECT_EQ(std::vector<std::string>{"a.db"}, dir.Entries());
}

TEST(SameFile, KnowsOneFileUnderEverySpelling) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  WriteFile(dir.File("book.db"), "x");
  // The same content as book.db, so comparing bytes would wrongly call them one file.
  WriteFile(dir.File("other.db"), "x");
  ASSERT_EQ(0, ::link(dir.File("book.db").c_str(), dir.File("hard.db").c_str()));
  std::filesystem::create_symlink(dir.File("book.db"), dir.File("soft.db"));
  struct TCase {
    std::string Second;
    bool Same;
  };
  // A path that leads to nothing, whether the name is missing or runs through a plain file as in
  // book.db/x, is an answer of "not the same" and not an error.
  const TCase cases[] = {
      {dir.File("book.db"), true},        {dir.File("sub/../book.db"), true}, {dir.File("hard.db"), true},
      {dir.File("soft.db"), true},        {dir.File("other.db"), false},      {dir.File("missing.db"), false},
      {dir.File("book.db/x"), false},
  };
  for (const TCase& c : cases) {
    // Starts as the wrong answer, so a call that never sets it is caught.
    bool same = !c.Same;
    EXPECT_TRUE(SameFile(dir.File("book.db"), c.Second, same).Ok()) << c.Second;
    EXPECT_EQ(c.Same, same) << c.Second;
  }
  FileFaults faults;
  faults.Fail(Call::Stat, EIO);
  bool same = true;
  EXPECT_EQ(EIO, SameFile(dir.File("book.db"), dir.File("book.db"), same).ErrorCode());
  EXPECT_FALSE(same);
}

TEST(FreeBytesInFolderOf, AsksTheFolderThroughTheCallTable) {
  TempDir dir;
  std::int64_t free = 0;
  // x.db is never created; only its folder has to exist.
  ASSERT_TRUE(FreeBytesInFolderOf(dir.File("x.db"), free).Ok());
  EXPECT_GT(free, 0);
  FileFaults faults;
  faults.Fail(Call::StatVfs, EIO);
  EXPECT_EQ(EIO, FreeBytesInFolderOf(dir.File("x.db"), free).ErrorCode());
  // The positive count from the first call must not survive a failure.
  EXPECT_EQ(0, free);
}

TEST(CopyFileBytes, CopiesEveryByteWithItsModeIntoANewFileOnly) {
  TempDir dir;
  // The 17 bytes past 3 MiB make the last piece a short one. The values repeat every 251 bytes,
  // which divides no power of two, so a block copied to the wrong place would show.
  std::string bytes(3 * (1 << 20) + 17, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 % 251);
  WriteFile(dir.File("a.db"), bytes);
  ASSERT_EQ(0, ::chmod(dir.File("a.db").c_str(), 0640));
  ASSERT_TRUE(CopyFileBytes(dir.File("a.db"), dir.File("a.db.bak")).Ok());
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
  EXPECT_TRUE(ReadFile(dir.File("a.db.bak")) == bytes);
  struct stat copied {};
  ASSERT_EQ(0, ::stat(dir.File("a.db.bak").c_str(), &copied));
  EXPECT_EQ(0640u, copied.st_mode & 07777);

  EXPECT_EQ(EEXIST, CopyFileBytes(dir.File("a.db"), dir.File("a.db.bak")).ErrorCode());
  EXPECT_TRUE(ReadFile(dir.File("a.db.bak")) == bytes);

  struct TCase {
    Call Failing;
    int Error;
  };
  // Whether reading, writing or syncing fails, the half-made copy.db must be gone again.
  for (const TCase& c : {TCase{Call::PWrite, ENOSPC}, TCase{Call::FDataSync, EIO}, TCase{Call::PRead, EIO}}) {
    FileFaults faults;
    faults.Fail(c.Failing, c.Error);
    EXPECT_EQ(c.Error, CopyFileBytes(dir.File("a.db"), dir.File("copy.db")).ErrorCode());
    EXPECT_EQ(Sorted({"a.db", "a.db.bak"}), Sorted(dir.Entries()));
  }
}

TEST(ReplaceFileByName, SyncsTheNewFileRenamesItOverTheTargetAndSyncsTheFolder) {
  TempDir dir;
  WriteFile(dir.File("book.db"), "old");
  WriteFile(dir.File("book.db.tmp"), "new");
  FileFaults faults;
  ASSERT_TRUE(ReplaceFile(dir.File("book.db.tmp"), dir.File("book.db")).Ok());
  EXPECT_EQ("new", ReadFile(dir.File("book.db")));
  EXPECT_EQ(std::vector<std::string>{"book.db"}, dir.Entries());
  EXPECT_EQ(2, faults.Calls(Call::FSync));  // the new file, then the folder
  EXPECT_EQ(1, faults.Calls(Call::Rename));
  // The rename itself displaces the old file. Unlinking the target first would leave a moment in
  // which the name does not exist.
  EXPECT_EQ(0, faults.Calls(Call::Unlink));
}

TEST(ReplaceFileByName, AFailureLeavesTheTargetAndTheWrittenFile) {
  // Each fault hits the first call of its kind, and all of these come before the rename takes
  // effect, so both files must still be there with their contents.
  for (Call failing : {Call::FSync, Call::Rename, Call::Open}) {
    TempDir dir;
    WriteFile(dir.File("book.db"), "old");
    WriteFile(dir.File("book.db.tmp"), "new");
    FileFaults faults;
    faults.Fail(failing, EIO);
    EXPECT_EQ(EIO, ReplaceFile(dir.File("book.db.tmp"), dir.File("book.db")).ErrorCode());
    EXPECT_EQ("old", ReadFile(dir.File("book.db")));
    EXPECT_EQ("new", ReadFile(dir.File("book.db.tmp")));
  }
}

}  // namespace
}  // namespace plat
