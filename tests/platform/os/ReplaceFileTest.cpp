/*
 * Checks that ReplaceFile swaps in whole new content and that WriteNewFile refuses a name already
 * taken. Each test works in a folder of its own and looks at both the file and the folder's
 * entries, so that a forgotten helper file is noticed too. Failures are made by FileFaults, which
 * lets a chosen system call fail with a chosen errno.
 */
#include "platform/os/ReplaceFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/FileContent.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

namespace plat {
namespace {

using qdb::test::FileFaults;
using qdb::test::TempDir;

using qdb::test::ReadFile;
using qdb::test::WriteFile;

std::span<const std::uint8_t> Bytes(const std::string& Text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
}

TEST(ReplaceFile, MakesOrReplacesTheFileWhileAReaderKeepsTheOldContent) {
  TempDir dir;
  const std::string file = dir.File("doc.txt");
  ASSERT_TRUE(ReplaceFile(file, Bytes("first")).Ok());
  EXPECT_EQ("first", ReadFile(file));
  std::ifstream reader(file, std::ios::binary);
  ASSERT_TRUE(ReplaceFile(file, Bytes("second version")).Ok());
  EXPECT_EQ("second version", ReadFile(file));
  // The reader was opened before the second replace but reads only now. It gets "first" because
  // the new content arrives as another file under the same name; writing into the old one in place
  // would show here.
  EXPECT_EQ("first", std::string(std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()));
  EXPECT_EQ(std::vector<std::string>{"doc.txt"}, dir.Entries());
}

TEST(ReplaceFile, AFailureLeavesTheOldFileAndNothingBesideIt) {
  struct TCase {
    const char* Name;
    FileFaults::Call Call;
    int Error;
  };
  const TCase cases[] = {
      {"disk full while writing", FileFaults::Call::PWrite, ENOSPC},
      {"folder refusing a new file", FileFaults::Call::Open, EACCES},
      {"sync failing", FileFaults::Call::FDataSync, EIO},
      {"rename failing", FileFaults::Call::Rename, EACCES},
  };
  for (const TCase& c : cases) {
    TempDir dir;
    const std::string file = dir.File("doc.txt");
    WriteFile(file, "old content");
    FileFaults faults;
    // The fault is set after the old content is written, so it hits only the calls of ReplaceFile.
    faults.Fail(c.Call, c.Error);
    TSysResult result = ReplaceFile(file, Bytes("new content"));
    EXPECT_EQ(c.Error, result.ErrorCode()) << c.Name;
    EXPECT_EQ("old content", ReadFile(file)) << c.Name;
    EXPECT_EQ(std::vector<std::string>{"doc.txt"}, dir.Entries()) << c.Name;
  }
}

TEST(WriteNewFile, NeverOverwritesAndLeavesNothingOnFailure) {
  TempDir dir;
  const std::string file = dir.File("Name1.jpg");
  WriteFile(file, "kept");
  EXPECT_EQ(EEXIST, WriteNewFile(file, Bytes("other")).ErrorCode());
  EXPECT_EQ("kept", ReadFile(file));
  ASSERT_TRUE(WriteNewFile(dir.File("Name2.jpg"), Bytes("picture")).Ok());
  EXPECT_EQ("picture", ReadFile(dir.File("Name2.jpg")));
  // Set after the two writes above, which have to succeed. Name3.jpg can still be opened and only
  // its writing fails, so the file must be removed again for the last check to hold.
  FileFaults faults;
  faults.Fail(FileFaults::Call::PWrite, ENOSPC);
  EXPECT_EQ(ENOSPC, WriteNewFile(dir.File("Name3.jpg"), Bytes("picture")).ErrorCode());
  EXPECT_FALSE(std::filesystem::exists(dir.File("Name3.jpg")));
}

}  // namespace
}  // namespace plat
