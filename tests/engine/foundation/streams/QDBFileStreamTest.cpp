/*
 * Checks how the file stream opens, creates, resizes and reports failures. Failed opens and
 * creations raise the engine's own codes, while a failed resize raises the system's error.
 * Temporary files depend on TMPDIR, which the tests redirect to a folder of their own.
 */
#include "engine/foundation/streams/QDBFileStream.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/os/OSError.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"

namespace qdb {
namespace {

using test::FileFaults;
using test::TempDir;

TEST(TQDBFileStream, ModeWordOpensOrCreates) {
  TempDir dir;
  const std::string path = dir.File("f");
  // The unnamed stream is closed at the end of this statement, so the text is in the file before
  // it is opened again.
  std::ofstream(path) << "old content";
  {
    TQDBFileStream created(path, plat::fmCreate);
    EXPECT_EQ(created.Size(), 0);  // emptied
    EXPECT_EQ(created.Mode(), 0xFF00);
    EXPECT_FALSE(created.IsTemporary());
    EXPECT_EQ(created.FileName(), path);
    EXPECT_GE(created.Handle(), 0);
    created.WriteBuffer("abcdef", 6);
  }
  TQDBFileStream reader(path, plat::fmOpenRead | plat::fmShareDenyWrite);
  // fmOpenRead adds nothing to the word, so just the share bits 0x20 remain.
  EXPECT_EQ(reader.Mode(), 0x20);
  EXPECT_EQ(reader.Size(), 6);
  EXPECT_EQ(reader.Write("x", 1), 0);  // no write access: a count, not an error
  char buffer[6];
  reader.ReadBuffer(buffer, 6);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
}

TEST(TQDBFileStream, OpenAndCreateFailuresRaiseTheirCodes) {
  TempDir dir;
  const std::string missing = dir.File("missing");
  // Mode is printed in decimal: 2 for read and write plus 16 for exclusive sharing gives 18.
  EXPECT_QDB_ERROR(TQDBFileStream(missing, plat::fmOpenReadWrite | plat::fmShareExclusive), 10105,
                   "Cannot open file. FileName = " + missing + ", Mode = 18 - Native error: 10105");
  const std::string nowhere = dir.File("no-folder/f");
  EXPECT_QDB_ERROR(TQDBFileStream(nowhere, plat::fmCreate), 10104,
                   "Cannot create file. FileName = " + nowhere + " - Native error: 10104");
}

TEST(TQDBFileStream, SetSizeKeepsTheSmallerPositionOrRaisesTheSystemsError) {
  TempDir dir;
  TQDBFileStream s(dir.File("f"), plat::fmCreate);
  s.WriteBuffer("abcdef", 6);
  // The position was 6, beyond the new end, so it moves back to 4; growing the file later leaves
  // it at 1.
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  s.SetPosition(1);
  s.SetSize(8);
  EXPECT_EQ(s.Position(), 1);
  EXPECT_EQ(s.Size(), 8);

  FileFaults faults;
  faults.Fail(FileFaults::Call::FTruncate, ENOSPC);
  try {
    s.SetSize(100);
    FAIL() << "no error";
  } catch (const plat::EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ENOSPC);
    EXPECT_EQ(e.Message(), "System Error.  Code: 28.\nNo space left on device");
  }
  // The refused resize must not change the size the stream reports.
  EXPECT_EQ(s.Size(), 8);
}

TEST(TQDBFileStream, TemporaryFileIsPrivateAndLeavesNothing) {
  TempDir dir;
  dir.UseAsTemporaryFolder();
  TQDBFileStream s(GetTemporaryFileName());
  EXPECT_TRUE(s.IsTemporary());
  EXPECT_EQ(s.Mode(), 0xFF00);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(s.FileName().rfind(dir.Path() + "/QDB", 0), 0u) << s.FileName();
  s.WriteBuffer("data", 4);
  EXPECT_EQ(s.Size(), 4);
  // The stream is still open here, so the file has already lost its name and lives on through the
  // handle alone.
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(GetTemporaryFileName, RaisesTheCreationErrorWhenTheSystemRefuses) {
  TempDir dir;
  dir.UseAsTemporaryFolder();  // so that TMPDIR is put back afterwards
  setenv("TMPDIR", dir.File("missing").c_str(), 1);
  EXPECT_QDB_ERROR(GetTemporaryFileName(), 10104,
                   "Cannot create file. FileName = " + dir.File("missing") + "/QDBXXXXXX - Native error: 10104");

  // The folder is valid again, so the next failure can come only from the injected fault.
  dir.UseAsTemporaryFolder();
  FileFaults faults;
  faults.Fail(FileFaults::Call::MkOsTemp, EMFILE);
  EXPECT_QDB_ERROR(GetTemporaryFileName(), 10104,
                   "Cannot create file. FileName = " + dir.Path() + "/QDBXXXXXX - Native error: 10104");
}

}  // namespace
}  // namespace qdb
