/*
 * Follows a stream that begins in memory and moves its content to a temporary file once a write
 * would take it past a limit. The tests check both sides of that limit, that content and position
 * survive the move, and that a failed move leaves the stream usable in memory. The move goes one
 * way, so emptying the stream later does not bring it back. One test kills a child process to show
 * that the file goes away without any cleanup code running.
 */
#include "engine/foundation/streams/QDBTemporaryStream.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <iostream>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/StreamContent.h"
#include "tests/support/TempDir.h"

namespace qdb {
namespace {

using test::FileFaults;
using test::StreamContent;
using test::TempDir;

constexpr std::int32_t kLimit = TQDBTemporaryStream::kDefaultMemoryLimit;

// Bytes that differ from place to place, so that a misplaced byte shows.
std::string Pattern(std::int64_t size) {
  // The multiplication alone would repeat after 256 bytes; the added quotient breaks that. Byte 0
  // is 0, while byte 256 is 1792 + 1, which is 1 after the cast.
  std::string bytes(size, '\0');
  for (std::int64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// Gives each test a temporary folder of its own, so that Entries() shows just what the stream
// under test left there.
class TemporaryStreamTest : public ::testing::Test {
protected:
  void SetUp() override { dir.UseAsTemporaryFolder(); }
  TempDir dir;
};

TEST_F(TemporaryStreamTest, StaysInMemoryAtTheLimitAndMovesOneByteLater) {
  TQDBTemporaryStream s;
  EXPECT_EQ(s.MemoryLimit(), 1048576);
  EXPECT_EQ(s.BlockSize(), 102400);
  const std::string bytes = Pattern(kLimit);
  s.WriteBuffer(bytes.data(), kLimit);
  EXPECT_TRUE(s.InMemory());
  EXPECT_NE(s.MemoryStream(), nullptr);
  EXPECT_EQ(s.FileStream(), nullptr);
  EXPECT_EQ(s.FileName(), "");

  // The check adds the length of the write to the size and ignores the position: kLimit + 1 is too
  // much, although the byte would land at 1000.
  s.SetPosition(1000);  // the next write lands inside the content, yet moves it
  s.WriteBuffer("!", 1);
  EXPECT_FALSE(s.InMemory());
  EXPECT_EQ(s.MemoryStream(), nullptr);
  ASSERT_NE(s.FileStream(), nullptr);
  EXPECT_EQ(s.FileName(), s.FileStream()->FileName());
  EXPECT_EQ(s.FileName().rfind(dir.Path() + "/QDB", 0), 0u) << s.FileName();
  EXPECT_TRUE(s.FileStream()->IsTemporary());
  EXPECT_EQ(s.Position(), 1001);
  EXPECT_EQ(s.Size(), kLimit);
  std::string expected = bytes;
  expected[1000] = '!';
  EXPECT_EQ(StreamContent(s), expected);
  // The folder lists nothing even while the file is open and in use, so there is no entry left for
  // anyone to delete.
  EXPECT_TRUE(dir.Entries().empty());

  s.SetPosition(kLimit);  // appending now goes to the file
  s.WriteBuffer("?", 1);
  EXPECT_EQ(s.Size(), kLimit + 1);

  s.SetSize(0);  // there is no way back
  EXPECT_FALSE(s.InMemory());
  s.WriteBuffer("x", 1);
  EXPECT_FALSE(s.InMemory());
  EXPECT_EQ(StreamContent(s), "x");
}

TEST_F(TemporaryStreamTest, AMoveKeepsAPositionPastTheEnd) {
  TQDBTemporaryStream s;
  s.SetMemoryLimit(3);  // the size counts, not the position: 3 + 1 goes past it
  s.WriteBuffer("abc", 3);
  // The move must carry over position 12 as it is. If it were cut back to the size of 3, the "z"
  // would follow the "c" directly.
  s.SetPosition(12);
  s.WriteBuffer("z", 1);
  EXPECT_FALSE(s.InMemory());
  EXPECT_EQ(StreamContent(s), std::string("abc\0\0\0\0\0\0\0\0\0z", 13));
}

TEST_F(TemporaryStreamTest, DisabledTempFilesKeepEverythingInMemory) {
  TQDBTemporaryStream s(true);
  EXPECT_TRUE(s.DisableTempFiles());
  const std::string bytes = Pattern(5 * 1048576);
  s.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  EXPECT_TRUE(s.InMemory());
  EXPECT_EQ(s.FileName(), "");
  EXPECT_EQ(s.Size(), 5 * 1048576);
  EXPECT_EQ(StreamContent(s), bytes);
}

TEST_F(TemporaryStreamTest, AFailedMoveLeavesTheContentInMemory) {
  TQDBTemporaryStream s;
  // The content of 150000 and a write of 60000 make 210000, which passes this limit and forces the
  // move.
  s.SetMemoryLimit(200000);
  const std::string bytes = Pattern(150000);
  s.WriteBuffer(bytes.data(), 150000);
  {
    FileFaults faults;
    // The copy into the file gets 1000 bytes of its first block through and then fails. The code
    // is the one for loading, because the new file loads the memory content.
    faults.Limit(FileFaults::Call::PWrite, 1000);
    faults.Fail(FileFaults::Call::PWrite, ENOSPC);
    EXPECT_QDB_ERROR(s.Write(bytes.data(), 60000), 10149,
                     "Cannot write to stream. Position = 0, Stream size = 1000, Block size = 102400, "
                     "Bytes Write = 1000 - Native error: 10149");
  }
  EXPECT_TRUE(s.InMemory());
  EXPECT_EQ(s.FileName(), "");
  // Nothing of the refused write was taken in, so the caller can repeat it from the same position.
  EXPECT_EQ(s.Position(), 150000);
  EXPECT_EQ(StreamContent(s), bytes);

  // The second attempt fails earlier, when the file is created, and must leave the content just as
  // untouched.
  setenv("TMPDIR", dir.File("missing").c_str(), 1);
  EXPECT_QDB_ERROR(s.Write(bytes.data(), 60000), 10104,
                   "Cannot create file. FileName = " + dir.File("missing") + "/QDBXXXXXX - Native error: 10104");
  EXPECT_TRUE(s.InMemory());
  EXPECT_EQ(StreamContent(s), bytes);
}

QDB_CHILD_SCENARIO(MoveTemporaryStreamAndWait) {
  setenv("TMPDIR", args.at(0).c_str(), 1);
  TQDBTemporaryStream s;
  const std::string bytes = Pattern(kLimit + 1);
  s.WriteBuffer(bytes.data(), kLimit + 1);
  // std::endl flushes the line, which the parent waits for. Without the flush, both processes
  // would wait for each other.
  std::cout << (s.InMemory() ? "in memory" : "moved") << std::endl;
  std::string line;
  std::getline(std::cin, line);  // the parent kills us meanwhile
  return 0;
}

TEST_F(TemporaryStreamTest, AKilledProcessLeavesNoTemporaryFile) {
  test::ChildProcess child = test::ChildProcess::Start("MoveTemporaryStreamAndWait", {dir.Path()});
  // Waiting for this line ensures that the move is done before the folder is looked at.
  ASSERT_EQ(child.ReadLine(), "moved");
  EXPECT_TRUE(dir.Entries().empty());
  // SIGKILL cannot be caught, so no destructor runs in the child and the system alone disposes of
  // the file. The expected exit code is 128 + 9 = 137.
  child.Kill(SIGKILL);
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace qdb
