/*
 * Checks where temporary files go and what CreateTemporaryFile leaves behind on success and on
 * failure. The folder is taken from TMPDIR at the time of the call, so the tests steer it by
 * changing the environment between calls.
 */
#include "platform/os/TemporaryFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

namespace plat {
namespace {

using qdb::test::FileFaults;
using qdb::test::TempDir;

TEST(TemporaryFolder, ComesFromTMPDIROrIsTmp) {
  TempDir dir;
  dir.UseAsTemporaryFolder();
  EXPECT_EQ(TemporaryFolder(), dir.Path());
  setenv("TMPDIR", (dir.Path() + "//").c_str(), 1);
  EXPECT_EQ(TemporaryFolder(), dir.Path());
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(TemporaryFolder(), "/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(TemporaryFolder(), "/tmp");
}

TEST(CreateTemporaryFile, MakesAPrivateFileThatIsAlreadyUnlinked) {
  TempDir dir;
  dir.UseAsTemporaryFolder();
  TTemporaryFile first, second;
  ASSERT_TRUE(CreateTemporaryFile(first).Ok());
  ASSERT_TRUE(CreateTemporaryFile(second).Ok());
  EXPECT_EQ(first.FileName.rfind(dir.Path() + "/QDB", 0), 0u) << first.FileName;
  // The name adds "/QDB" and six characters to the folder: 4 + 6 = 10.
  EXPECT_EQ(first.FileName.size(), dir.Path().size() + 10);
  EXPECT_NE(first.FileName, second.FileName);
  // Both handles are still open here, yet the folder is empty: the names are already gone while
  // the files live on through their descriptors.
  EXPECT_TRUE(dir.Entries().empty());

  std::int64_t done = 0;
  ASSERT_TRUE(first.Handle.WriteAt("data", 4, 0, done).Ok());
  char buffer[4];
  ASSERT_TRUE(first.Handle.ReadAt(buffer, 4, 0, done).Ok());
  EXPECT_EQ(std::string(buffer, 4), "data");
  struct stat st;
  ASSERT_EQ(fstat(first.Handle.Descriptor(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(CreateTemporaryFile, FailuresCloseTheHandleAndNameTheFile) {
  TempDir dir;
  dir.UseAsTemporaryFolder();
  {
    setenv("TMPDIR", dir.File("missing").c_str(), 1);
    TTemporaryFile file;
    const TSysResult result = CreateTemporaryFile(file);
    EXPECT_EQ(result.ErrorCode(), ENOENT);
    // No file was made, so the name is still the template with its six X unreplaced.
    EXPECT_EQ(file.FileName, dir.File("missing/QDBXXXXXX"));
    EXPECT_FALSE(file.Handle.IsOpen());
  }
  {
    // The block above left TMPDIR pointing at a missing folder.
    dir.UseAsTemporaryFolder();
    FileFaults faults;
    faults.Fail(FileFaults::Call::Unlink, EACCES);
    TTemporaryFile file;
    const TSysResult result = CreateTemporaryFile(file);
    EXPECT_EQ(result.ErrorCode(), EACCES);
    EXPECT_FALSE(file.Handle.IsOpen());
    // The file was created before unlink failed, so it stays on disk. FileName is then the
    // caller's only way to find it, as the handle is closed.
    EXPECT_TRUE(std::filesystem::exists(file.FileName)) << file.FileName;
  }
}

}  // namespace
}  // namespace plat
