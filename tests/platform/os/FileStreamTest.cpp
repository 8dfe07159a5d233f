/*
 * Tests a stream over a file, from the access each open mode grants to seeking, resizing and
 * temporary files. Failures surface in two ways: constructors and SetSize throw exceptions whose
 * text carries the system's reason, while Read and Write return the count they managed, which may
 * be short or 0. The position moves only by what was really transferred.
 */
#include "platform/os/FileStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/os/OSError.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/FileContent.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

namespace plat {
namespace {

using qdb::test::MessageOf;

using qdb::test::FileFaults;
using qdb::test::TempDir;

using qdb::test::ReadFile;
using qdb::test::WriteFile;

TEST(TFileStream, ModesGiveTheirAccess) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteFile(path, "old content");
  {
    TFileStream created(path, fmCreate);  // empties the existing file
    EXPECT_EQ(created.Size(), 0);
    EXPECT_EQ(created.Write("hello", 5), 5);
    created.SetPosition(0);
    char buffer[5];
    EXPECT_EQ(created.Read(buffer, 5), 5);
  }
  EXPECT_EQ(ReadFile(path), "hello");

  struct Case {
    std::uint16_t Mode;
    bool CanRead, CanWrite;
  };
  // The read-only stream comes first and must leave "hello" in place; the write-only one then puts
  // "HELLO" there. A transfer the mode does not allow returns 0 without throwing and keeps the
  // position.
  for (const Case& c : {Case{fmOpenRead | fmShareDenyWrite, true, false}, Case{fmOpenWrite | fmShareExclusive, false, true},
                        Case{fmOpenReadWrite | fmShareDenyNone, true, true}}) {
    SCOPED_TRACE(c.Mode);
    TFileStream stream(path, c.Mode);
    char buffer[5];
    EXPECT_EQ(stream.Read(buffer, 5), c.CanRead ? 5 : 0);
    stream.SetPosition(0);
    EXPECT_EQ(stream.Write("HELLO", 5), c.CanWrite ? 5 : 0);
    EXPECT_EQ(stream.Position(), c.CanWrite ? 5 : 0);
  }
  EXPECT_EQ(ReadFile(path), "HELLO");
}

TEST(TFileStream, OpenAndCreateFailuresNameTheFileAndTheReason) {
  TempDir dir;
  const std::string missing = dir.File("missing");
  const std::string nowhere = dir.File("no-folder/new");
  WriteFile(dir.File("f"), "x");
  EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream stream(missing, fmOpenRead); }),
            "Cannot open file \"" + missing + "\". No such file or directory");
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TFileStream stream(nowhere, fmCreate); }),
            "Cannot create file \"" + nowhere + "\". No such file or directory");
  // The file exists, so the refusal can come only from the mode, which is reported as an invalid
  // argument.
  EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream stream(dir.File("f"), 3); }),
            "Cannot open file \"" + dir.File("f") + "\". Invalid argument");
  EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream stream(dir.Path(), fmOpenRead); }),
            "Cannot open file \"" + dir.Path() + "\". Is a directory");
}

TEST(TFileStream, SeekAndSizeFollowTheFile) {
  TempDir dir;
  TFileStream stream(dir.File("f"), fmCreate);
  EXPECT_EQ(stream.Write("abcdef", 6), 6);
  // With 6 bytes, two back from the end is 4, and one back from there is 3.
  EXPECT_EQ(stream.Seek(-2, TSeekOrigin::soEnd), 4);
  EXPECT_EQ(stream.Seek(-1, TSeekOrigin::soCurrent), 3);
  EXPECT_EQ(stream.Seek(-1, TSeekOrigin::soBeginning), -1);  // refused, position kept
  EXPECT_EQ(stream.Position(), 3);

  stream.SetPosition(8);  // writing past the end leaves zeros between
  EXPECT_EQ(stream.Write("z", 1), 1);
  EXPECT_EQ(ReadFile(dir.File("f")), std::string("abcdef\0\0z", 9));

  stream.SetSize(4);  // the position is pulled back to the new end
  EXPECT_EQ(stream.Size(), 4);
  EXPECT_EQ(stream.Position(), 4);
  stream.SetPosition(1);
  stream.SetSize(10);  // a longer file keeps the position
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_EQ(ReadFile(dir.File("f")), std::string("abcd\0\0\0\0\0\0", 10));
}

TEST(TFileStream, ShortTransfersAreCountsAndSizeFailuresRaise) {
  TempDir dir;
  TFileStream stream(dir.File("f"), fmCreate);
  FileFaults faults;
  faults.Limit(FileFaults::Call::PWrite, 3);
  // The error after the first 3 bytes is not raised; the caller learns of it only through a count
  // smaller than asked for.
  faults.Fail(FileFaults::Call::PWrite, ENOSPC);
  EXPECT_EQ(stream.Write("abcdef", 6), 3);
  EXPECT_EQ(stream.Position(), 3);

  faults.Fail(FileFaults::Call::PRead, EIO);
  stream.SetPosition(0);
  char buffer[3];
  EXPECT_EQ(stream.Read(buffer, 3), 0);
  EXPECT_EQ(stream.Position(), 0);

  faults.Fail(FileFaults::Call::FTruncate, EIO);
  // SetSize has no count to return, so it throws; 5 is the number of EIO on Linux.
  EXPECT_EQ(MessageOf<EOSError>([&] { stream.SetSize(1); }), "System Error.  Code: 5.\nInput/output error");
  EXPECT_EQ(stream.Size(), 3);
}

TEST(TFileStream, TemporaryFileStreamLeavesNothing) {
  TempDir dir;
  dir.UseAsTemporaryFolder();
  TTemporaryFile file;
  ASSERT_TRUE(CreateTemporaryFile(file).Ok());
  // Copied before the move below hands the file over to the stream.
  const std::string name = file.FileName;
  TFileStream stream(std::move(file));
  EXPECT_EQ(stream.FileName(), name);
  EXPECT_GE(stream.Handle(), 0);
  EXPECT_EQ(stream.Write("abc", 3), 3);
  EXPECT_EQ(stream.Size(), 3);
  // The folder is already empty while the stream is open and in use, so no cleanup depends on its
  // destructor.
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace plat
