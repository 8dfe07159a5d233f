/*
 * Exercises TQDBDatabaseFile against real files in a temporary directory: guards on open and
 * closed state, error codes with their full messages, zero-filled reads, retries, pending syncs,
 * byte locks and the header search. Failures come from a FileFaults object, whose queued faults
 * are met by the following calls of the named kind while it is in scope; a ManualClock counts
 * sleeps in place of waiting. The lost-handle tests build on the plain fixture and add a second
 * opening of the same file, through which the locks of the first are probed.
 */
#include "engine/storage/file/QDBDatabaseFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/storage/file/QDBDBHeader.h"
#include "engine/storage/file/RetryCall.h"
#include "platform/os/FileHandle.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"

namespace qdb {
namespace {

using test::FileFaults;
using test::ManualClock;
using test::TempDir;
using Call = FileFaults::Call;

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file closed before the function returns. Existing contents are replaced.
void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

// A missing file gives an empty string just as an empty file does, because a stream that failed to
// open yields no characters.
std::string FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a newly created, empty file that is still open for reading and writing with
// exclusive sharing; a test that needs a second handle must close it first.
class DatabaseFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    path = dir.File("book.lrx");
    file.CreateAndOpenFile(path);
  }

  // Members are destroyed in reverse order, so file goes before the directory that holds it.
  TempDir dir;
  std::string path;
  TQDBDatabaseFile file;
};

TEST(TQDBDatabaseFileStates, GuardsNameTheOperation) {
  TQDBDatabaseFile file;
  // The names are those the messages carry, which differ from some method names: Size reports
  // GetSize and Position reports GetPosition. The null buffers and zero counts do no harm as long
  // as the check for a closed file comes first.
  const std::pair<const char*, std::function<void()>> closedCalls[] = {
      {"GetSize", [&] { (void)file.Size(); }},
      {"SetSize", [&] { file.SetSize(0); }},
      {"GetPosition", [&] { (void)file.Position(); }},
      {"SetPosition", [&] { file.SetPosition(0); }},
      {"CloseFile", [&] { file.CloseFile(); }},
      {"ReadBuffer", [&] { (void)file.ReadBuffer(nullptr, 0, 0); }},
      {"WriteBuffer", [&] { file.WriteBuffer(nullptr, 0, 0, 1); }},
      {"FlushFileBuffers", [&] { file.FlushFileBuffers(); }},
      {"LockByte", [&] { (void)file.LockByte(0, 1); }},
      {"UnlockByte", [&] { (void)file.UnlockByte(0, 1); }},
      {"IsByteLocked", [&] { (void)file.IsByteLocked(0); }},
      {"IsRegionLocked", [&] { (void)file.IsRegionLocked(0, 1); }},
  };
  for (const auto& closedCall : closedCalls) {
    SCOPED_TRACE(closedCall.first);
    EXPECT_QDB_ERROR(closedCall.second(), 30376,
                     std::string("Cannot perform this operation (") + closedCall.first +
                         ") on a closed file - Native error: 30376");
  }
  // Reopening an object that was never opened is answered with false, where the calls above raise
  // an error.
  EXPECT_FALSE(file.ReopenDatabaseFile());

  TempDir dir;
  file.CreateAndOpenFile(dir.File("f"));
  // The refusal depends on the object being open, not on the name: g is a different file that does
  // not exist.
  EXPECT_QDB_ERROR(file.CreateAndOpenFile(dir.File("g")), 30377,
                   "Cannot perform this operation (CreateFile) on a opened file - Native error: 30377");
  EXPECT_QDB_ERROR(file.OpenFile(dir.File("f"), amReadWrite, smShareDenyNone), 30377,
                   "Cannot perform this operation (OpenFile) on a opened file - Native error: 30377");
  EXPECT_QDB_ERROR(file.DeleteFile(dir.File("f")), 30377,
                   "Cannot perform this operation (DeleteFile) on a opened file - Native error: 30377");
  EXPECT_TRUE(file.IsOpened());
  file.CloseFile();
  EXPECT_FALSE(file.IsOpened());
}

TEST(TQDBDatabaseFileStates, OpenAndCreateFailuresCarryTheCause) {
  TempDir dir;
  TQDBDatabaseFile file;
  EXPECT_QDB_ERROR(file.CreateAndOpenFile(""), 30374, "Cannot create file with blank FileName - Native error: 30374");
  const std::string missing = dir.File("missing.lrx");
  EXPECT_QDB_ERROR(file.OpenFile(missing, amReadOnly, smShareDenyNone), 30364,
                   "Cannot open file:'" + missing + "' Error code: 2. ErrorMessage: No such file or directory" +
                       " - Native error: 30364");
  const std::string nowhere = dir.File("no-folder/new.lrx");
  EXPECT_QDB_ERROR(file.CreateAndOpenFile(nowhere), 30361,
                   "Cannot create file: '" + nowhere + "' Error code: 2. ErrorMessage: No such file or directory" +
                       " - Native error: 30361");
  // The file has to exist here, so that the unknown mode is the sole reason for the refusal; 7 and
  // 9 come back in the messages.
  WriteFileBytes(dir.File("f"), "x");
  EXPECT_QDB_ERROR(file.OpenFile(dir.File("f"), TQDBAccessMode(7), smShareDenyNone), 30366,
                   "Unknown Access mode: '7' - Native error: 30366");
  EXPECT_QDB_ERROR(file.OpenFile(dir.File("f"), amReadWrite, TQDBShareMode(9)), 30367,
                   "Unknown Share mode: '9' - Native error: 30367");
  EXPECT_FALSE(file.IsOpened());
}

TEST(TQDBDatabaseFileStates, CreatingReplacesAFileUnlessItIsInUse) {
  TempDir dir;
  const std::string path = dir.File("book.lrx");
  WriteFileBytes(path, "old contents");
  // Mode 0444 refuses an open for writing to anyone but root, yet the creation must still succeed
  // and leave an empty file.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  TQDBDatabaseFile file;
  file.CreateAndOpenFile(path);
  EXPECT_EQ(file.Size(), 0);
  EXPECT_EQ(file.AccessMode(), amReadWrite);
  EXPECT_EQ(file.ShareMode(), smExclusive);
  file.WriteBuffer("new", 3, 0, 1);
  file.CloseFile();

  // This handle denies nothing to others, but creating and deleting want the file for themselves
  // alone, so its mere presence makes both fail with error 16.
  TQDBDatabaseFile user;
  user.OpenFile(path, amReadOnly, smShareDenyNone);
  EXPECT_QDB_ERROR(file.CreateAndOpenFile(path), 30361,
                   "Cannot create file: '" + path + "' Error code: 16. ErrorMessage: Device or resource busy" +
                       " - Native error: 30361");
  EXPECT_QDB_ERROR(file.DeleteFile(path), 30362,
                   "Cannot delete file: '" + path + "' Error code: 16. ErrorMessage: Device or resource busy" +
                       " - Native error: 30362");
  // The contents survive, so the file may be emptied only after it is known that nobody else uses
  // it.
  EXPECT_EQ(FileBytes(path), "new");
  user.CloseFile();

  file.RenameFile(path, dir.File("renamed.lrx"));
  file.DeleteFile(dir.File("renamed.lrx"));
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_QDB_ERROR(file.RenameFile(path, dir.File("x")), 30378,
                   "Cannot rename file: '" + path + "' to '" + dir.File("x") +
                       "' Error code: 2. ErrorMessage: No such file or directory - Native error: 30378");
}

TEST_F(DatabaseFileTest, ReadsAndWritesAtPositionsAndZeroFillsPastTheEnd) {
  // Ten bytes at 0 and two at 12 make a size of 14 and leave bytes 10 and 11 as a gap that reads
  // as zeros; the position follows the last write, 12 + 2 = 14.
  file.WriteBuffer("0123456789", 10, 0, 10462);
  file.WriteBuffer("ab", 2, 12, 10462);
  EXPECT_EQ(file.Size(), 14);
  EXPECT_EQ(file.Position(), 14);

  char buffer[8];
  // The question marks show whether the read itself clears the part of the buffer that the file
  // cannot fill.
  std::memset(buffer, '?', sizeof buffer);
  EXPECT_TRUE(file.ReadBuffer(buffer, 8, 10));  // 4 bytes are in the file
  EXPECT_EQ(std::string(buffer, 8), std::string("\0\0ab\0\0\0\0", 8));
  std::memset(buffer, '?', sizeof buffer);
  file.ReadBuffer(buffer, 4, 100, 10464);  // wholly past the end
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
  // Unlike ReadBuffer, this answers false when any requested byte lies past the end: 10 + 8
  // exceeds 14, while 10 + 4 just fits.
  EXPECT_FALSE(file.ReadWholeBuffer(buffer, 8, 10));
  EXPECT_FALSE(file.ReadWholeBuffer(buffer, 4, 100));
  EXPECT_TRUE(file.ReadWholeBuffer(buffer, 4, 10));
  EXPECT_EQ(std::string(buffer, 4), std::string("\0\0ab", 4));

  file.SetSize(3);
  EXPECT_EQ(file.Size(), 3);
  file.SetPosition(2);
  EXPECT_EQ(file.Position(), 2);
  EXPECT_QDB_ERROR(file.SetPosition(-1), 30372,
                   "Cannot Set File Position to -1. FileName='" + path + "'. FilePosition = 2, FileSize = 3" +
                       " - Native error: 30372");
  file.FlushFileBuffers();
}

TEST_F(DatabaseFileTest, ShortWritesAreCompletedAndFailuresRaiseTheCallersCode) {
  file.WriteBuffer("0123", 4, 0, 10462);
  {
    FileFaults faults;
    // The limit cuts one call short: two bytes go out first, then the remaining four, hence two
    // calls.
    faults.Limit(Call::PWrite, 2);
    file.WriteBuffer("abcdef", 6, 4, 10462);
    EXPECT_EQ(faults.Calls(Call::PWrite), 2);
  }
  EXPECT_EQ(FileBytes(path), "0123abcdef");

  struct Case {
    const char* Name;
    std::function<void(FileFaults&)> Inject;
    std::function<void()> Call;
    std::int32_t Code;
    std::string Message;
  };
  const Case cases[] = {
      {"a full disk, also on the second try",
       [](FileFaults& f) {
         // One byte gets through before the disk is full, so the file grows to 20 + 1 = 21 bytes
         // while the message keeps position 20. The read case below expects that size too, so the
         // order of the cases matters.
         f.Limit(Call::PWrite, 1);
         f.Fail(Call::PWrite, ENOSPC);
         f.Fail(Call::PWrite, ENOSPC);
       },
       [&] { file.WriteBuffer("xyz", 3, 20, 10469); }, 10469,
       "Cannot Write to file: '" + path +
           "' Position = 20, Count = 3, FilePosition = 20, FileSize = 21, ErrorCode:28. ErrorMessage: No space left "
           "on device - Native error: 10469"},
      {"a read fault, also on the second try",
       [](FileFaults& f) {
         f.Fail(Call::PRead, EIO);
         f.Fail(Call::PRead, EIO);
       },
       [&] {
         char buffer[4];
         file.ReadBuffer(buffer, 4, 2, 10464);
       },
       10464,
       "Cannot Read from file: '" + path +
           "' Position = 2, Count = 4, FilePosition = 2, FileSize = 21, ErrorCode:5. ErrorMessage: Input/output "
           "error - Native error: 10464"},
      {"a flush fault", [](FileFaults& f) { f.Fail(Call::FDataSync, EIO);
         f.Fail(Call::FDataSync, EIO); },
       [&] { file.FlushFileBuffers(); }, 30379,
       "Cannot flush file buffers for file: '" + path +
           "'. ErrorCode:5. ErrorMessage: Input/output error - Native error: 30379"},
      {"a size fault", [](FileFaults& f) { f.Fail(Call::FTruncate, EIO);
         f.Fail(Call::FTruncate, EIO); },
       [&] { file.SetSize(2); }, 30370,
       "Cannot Truncate File '" + path + "' to 2 bytes. ErrorCode:5. ErrorMessage: Input/output error" +
           " - Native error: 30370"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FileFaults faults;
    c.Inject(faults);
    EXPECT_QDB_ERROR(c.Call(), c.Code, c.Message);
  }
  EXPECT_EQ(FileBytes(path).substr(0, 10), "0123abcdef");
}

// A file marked read-only that another handle reads, where this process has no right
// to write it (the first open for writing is refused as it is for anyone but root).
TEST_F(DatabaseFileTest, AReadOnlyFileInUseIsNotReplacedWithoutTheRightToWriteIt) {
  file.WriteBuffer("old", 3, 0, 1);
  file.CloseFile();
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  TQDBDatabaseFile user;
  user.OpenFile(path, amReadOnly, smShareDenyNone);
  const std::string busy = "Error code: 16. ErrorMessage: Device or resource busy";
  {
    FileFaults faults;
    // Only the first open is refused; the answer still has to be error 16, the use by another
    // handle, and not the refused access.
    faults.Fail(Call::Open, EACCES);
    EXPECT_QDB_ERROR(file.CreateAndOpenFile(path), 30361,
                     "Cannot create file: '" + path + "' " + busy + " - Native error: 30361");
    faults.Fail(Call::Open, EACCES);
    EXPECT_QDB_ERROR(file.DeleteFile(path), 30362, "Cannot delete file: '" + path + "' " + busy + " - Native error: 30362");
  }
  EXPECT_EQ(FileBytes(path), "old");
}

// A flush is the exception: a second fdatasync after a failed one would report
// success for data the system may have dropped.
TEST_F(DatabaseFileTest, AFailureIsTriedOnceMoreBeforeItIsReportedButAFailedFlushIsNot) {
  file.WriteBuffer("0123", 4, 0, 10462);
  FileFaults faults;
  faults.Fail(Call::PRead, EIO);
  char buffer[4];
  EXPECT_TRUE(file.ReadBuffer(buffer, 4, 0));
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(faults.Calls(Call::PRead), 2);

  faults.Fail(Call::FDataSync, EIO);
  EXPECT_QDB_ERROR(file.FlushFileBuffers(), 30379,
                   "Cannot flush file buffers for file: '" + path +
                       "'. ErrorCode:5. ErrorMessage: Input/output error - Native error: 30379");
  EXPECT_EQ(faults.Calls(Call::FDataSync), 1);
}

// A sync has something to bring to the disk from each write, change of size or open
// through the object until one succeeds; a write or a sync that fails leaves it so.
TEST_F(DatabaseFileTest, ASyncIsPendingFromEachChangeUntilASyncSucceeds) {
  EXPECT_TRUE(file.SyncPending());  // created: what the file held before is not known synced
  file.FlushFileBuffers();
  EXPECT_FALSE(file.SyncPending());
  char bytes[] = "0123";
  const struct iovec buffers[] = {{bytes, 2}, {bytes + 2, 2}};
  // Each change starts from a synced file, since the loop ends with a flush that succeeds. A
  // change that did not mark the file would therefore fail the first check after it.
  const struct {
    const char* Name;
    std::function<void()> Change;
  } changes[] = {
      {"a write", [&] { file.WriteBuffer(bytes, 4, 0, 10462); }},
      {"a write of buffers", [&] { file.WriteBuffers(buffers, 2, 4, 10462); }},
      {"a change of size", [&] { file.SetSize(2); }},
      {"an open", [&] {
         file.CloseFile();
         file.OpenFile(path, amReadWrite, smExclusive);
       }},
      {"a failed write", [&] {
         FileFaults faults;
         faults.Fail(Call::PWrite, EIO);
         faults.Fail(Call::PWrite, EIO);  // the retry through a reopened handle
         EXPECT_THROW(file.WriteBuffer(bytes, 4, 0, 10462), EQDBException);
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.Name);
    c.Change();
    EXPECT_TRUE(file.SyncPending());
    {
      FileFaults faults;
      faults.Fail(Call::FDataSync, EIO);
      EXPECT_THROW(file.FlushFileBuffers(), EQDBException);
    }
    EXPECT_TRUE(file.SyncPending());
    file.FlushFileBuffers();
    EXPECT_FALSE(file.SyncPending());
  }
}

TEST(IsCriticalFileError, SeparatesFailedHandlesFromBusyResources) {
  for (int error : {EBADF, EIO, ESTALE, ENETDOWN, ECONNRESET, EHOSTUNREACH, ENXIO}) EXPECT_TRUE(IsCriticalFileError(error)) << error;
  // EACCES and EAGAIN are how fcntl reports a lock held by someone else, so they must not pass for
  // a lost handle.
  for (int error : {0, EACCES, EAGAIN, ENOSPC, ENOLCK, EINVAL, EBUSY}) EXPECT_FALSE(IsCriticalFileError(error)) << error;
}

TEST(RetryCall, CallsUntilTheFirstSuccessAndSleepsAfterEveryFailure) {
  ManualClock clock;
  int calls = 0;
  EXPECT_FALSE(RetryCall(4500, 20, [&] { return ++calls, false; }));
  EXPECT_EQ(calls, 4500);
  EXPECT_EQ(clock.Sleeps, 4500);
  // 4500 failures of 20 ms each give 90000, so the last failure sleeps too.
  EXPECT_EQ(clock.Now, 90000u);

  calls = 0;
  EXPECT_TRUE(RetryCall(5, 100, [&] { return ++calls == 3; }));
  EXPECT_EQ(calls, 3);
  // Two failures before the success on the third call add two sleeps; a success adds none.
  EXPECT_EQ(clock.Sleeps, 4502);
}

}  // namespace
}  // namespace qdb

namespace qdb {
namespace {

// A stand-in for the file system calls that runs a step of the test right before
// the next open, to act in the moment a lost handle is being reopened.
class BeforeOpen : public FileFaults {
public:
  int Open(const char* Path, int Flags, mode_t Mode) override {
    // The step is emptied before it runs, so it happens once even if it opens a file itself or the
    // reopen is tried again.
    if (Step) std::exchange(Step, nullptr)();
    return FileFaults::Open(Path, Flags, Mode);
  }
  std::function<void()> Step;
};

// Holds two shared openings of one file in one process; file has byte 10 and bytes 20 to 24
// locked, and other probes them.
class LostHandleTest : public DatabaseFileTest {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    // The base fixture holds the file exclusively, which would refuse the second opening.
    file.CloseFile();
    file.OpenFile(path, amReadWrite, smShareDenyNone);
    other.OpenFile(path, amReadWrite, smShareDenyNone);
    ASSERT_TRUE(file.LockByte(10, 1));
    ASSERT_TRUE(file.LockByte(20, 5));
  }
  // The next lock call meets a critical error, and the handle proves lost.
  static void LoseHandle(FileFaults& Faults) {
    Faults.Fail(Call::FcntlLock, EIO);
    Faults.Fail(Call::FStat, ESTALE);
  }

  ManualClock clock;
  TQDBDatabaseFile other;
};

TEST_F(LostHandleTest, AReopenedHandleTakesItsLocksAgain) {
  {
    FileFaults faults;
    LoseHandle(faults);
    EXPECT_TRUE(file.LockByte(30, 1));
    EXPECT_EQ(faults.Calls(Call::Open), 1);
  }
  EXPECT_FALSE(file.WasCriticalError());
  // 22 lies inside the locked range 20 to 24. Both handles belong to one process, so a refusal
  // here means that locks count per handle.
  for (std::int64_t offset : {10, 22, 30}) EXPECT_FALSE(other.LockByte(offset, 1)) << offset;
  EXPECT_TRUE(file.UnlockByte(20, 5));
  EXPECT_TRUE(other.LockByte(22, 1));
}

TEST_F(LostHandleTest, AFailedReopenReportsFailureNotSuccess) {
  {
    FileFaults faults;
    LoseHandle(faults);
    for (int i = 0; i < 3; ++i) faults.Fail(Call::Open, ENETDOWN);
    EXPECT_FALSE(file.LockByte(30, 1));
    EXPECT_EQ(clock.Sleeps, 2);  // 3 attempts, 1000 ms apart
    EXPECT_EQ(clock.Now, 2000u);
  }
  EXPECT_TRUE(file.WasCriticalError());
  // The object still counts as open while its handle is lost, so a later call gets past the
  // closed-file guard and can try again.
  EXPECT_TRUE(file.IsOpened());

  // Later calls reopen the file once it is reachable again; a lock that another
  // handle holds is still reported as not taken.
  ASSERT_TRUE(other.LockByte(40, 1));
  EXPECT_FALSE(file.LockByte(40, 1));
  // Tells the two kinds of false apart: the byte is held by another handle, but the file was
  // reached.
  EXPECT_FALSE(file.WasCriticalError());
  EXPECT_TRUE(file.LockByte(41, 1));
  EXPECT_FALSE(other.LockByte(10, 1));  // the lost handle's locks were taken again
}

TEST_F(LostHandleTest, AReopenFailsWhenAnotherHandleTookAByteMeanwhile) {
  BeforeOpen calls;
  LoseHandle(calls);
  // other takes byte 20 after the lost handle let go and before the new one locks 20 to 24. The
  // step runs once, but the byte stays taken, so all three attempts fail.
  calls.Step = [&] { EXPECT_TRUE(other.LockByte(20, 1)); };
  EXPECT_FALSE(file.LockByte(30, 1));
  EXPECT_EQ(calls.Calls(Call::Open), 3);
  EXPECT_TRUE(file.WasCriticalError());
  // The lost handle's locks are gone; every later call fails until they can be
  // taken again.
  EXPECT_TRUE(other.LockByte(10, 1));
  char byte;
  // With no handle left, the error is 9 and the size cannot be asked for, shown as -1.
  EXPECT_QDB_ERROR(file.ReadBuffer(&byte, 1, 0, 10464), 10464,
                   "Cannot Read from file: '" + path +
                       "' Position = 0, Count = 1, FilePosition = 0, FileSize = -1, ErrorCode:9. ErrorMessage: Bad "
                       "file descriptor - Native error: 10464");
}

TEST_F(LostHandleTest, ALockGivenUpWhileTheHandleIsLostIsNotTakenAgain) {
  {
    FileFaults faults;
    LoseHandle(faults);
    for (int i = 0; i < 3; ++i) faults.Fail(Call::Open, ENETDOWN);
    // The call reports failure, yet the range must be struck from the locks to retake; after the
    // reopen byte 10 is held again and 20 to 24 are free.
    EXPECT_FALSE(file.UnlockByte(20, 5));
  }
  EXPECT_TRUE(file.LockByte(30, 1));  // the file is reachable again
  EXPECT_FALSE(other.LockByte(10, 1));
  EXPECT_TRUE(other.LockByte(22, 1));
  EXPECT_FALSE(file.LockByte(20, 5));
}

TEST(FindSignature, FindsTheHeaderInOverlappingWindows) {
  struct Case {
    const char* Name;
    std::int64_t HeaderAt;  // -1: no header
    bool Found;
    // Compared exactly, so both a needless read and a skipped window fail the case.
    int Reads;
  };
  const Case cases[] = {
      {"at the start", 0, true, 1},
      {"in the third window", 20000, true, 4},
      {"with its signature across two windows", 9995, true, 3},
      {"with its size field past the first window", 9983, true, 3},
      {"with its record across two windows", 9950, true, 2},
      {"nowhere", -1, false, 6},  // the last window's read meets the end of the file
  };
  TQDBDBHeader header;
  std::uint8_t bytes[kDBHeaderSize];
  header.SaveTo(bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    std::string content(30000, 'x');
    // A signature without the right size field is passed over.
    content.replace(5000, kSignatureSize + 2, std::string(kDBSignature) + "\x4D");
    // The replacement is as long as what it replaces, and 5000 lies before every tested header
    // position but 0, so the other headers are found only by passing the false signature.
    if (c.HeaderAt >= 0) content.replace(c.HeaderAt, kDBHeaderSize, reinterpret_cast<char*>(bytes), kDBHeaderSize);
    WriteFileBytes(dir.File("embedded"), content);

    TQDBDatabaseFile file;
    file.OpenFile(dir.File("embedded"), amReadOnly, smShareDenyNone);
    file.SetPosition(123);
    // No fault is queued; the object only counts the reads, and those of the open are left out
    // because it is built afterwards.
    FileFaults faults;
    std::int64_t offset = -1;
    EXPECT_EQ(file.FindSignature(offset), c.Found);
    if (c.Found) {
      EXPECT_EQ(offset, c.HeaderAt);
    }
    EXPECT_EQ(faults.Calls(Call::PRead), c.Reads);
    // The search has to put the position back.
    EXPECT_EQ(file.Position(), 123);
  }
}

}  // namespace
}  // namespace qdb
