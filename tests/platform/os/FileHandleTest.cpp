/*
 * Exercises a file handle against real files in a temporary folder: positioned and vectored
 * writes, reads, size changes, flush, close, move and failed opens. Faults queued in a FileFaults
 * object cut short or fail the system calls beneath the handle, and its call counts show how often
 * the handle tried again. The fixture opens a new empty file before each test, and ReadAll checks
 * through the same handle what reached the file. Results come back as TSysResult, with the bytes
 * moved in a separate output argument that counts on failure too.
 */
#include "platform/os/FileHandle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/VectoredWriteLog.h"

namespace plat {
namespace {

using qdb::test::FileFaults;
using qdb::test::TempDir;
using qdb::test::VectoredWriteLog;

// "012", "3456" and "789" in a row, with an empty buffer between the last two.
struct VectoredDigits {
  char First[3] = {'0', '1', '2'};
  char Second[4] = {'3', '4', '5', '6'};
  char Third[3] = {'7', '8', '9'};
  // These pointers lead into this object's own arrays, so a copied VectoredDigits would still
  // point into the one it was copied from. Third appears twice, first with length 0, which makes
  // the empty buffer.
  iovec Buffers[4] = {{First, 3}, {Second, 4}, {Third, 0}, {Third, 3}};

  TSysResult WriteTo(TFileHandle& Handle, std::int64_t& Done) { return Handle.WriteAt(Buffers, 4, 0, Done); }
};

class FileHandleTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(handle.Open(dir.File("data"), TFileAccess::ReadWrite, TFileCreation::CreateAlways).Ok());
  }

  // The text starts as question marks, so bytes that a short read left out differ from the zeros
  // of a gap in the file.
  std::string ReadAll() {
    std::int64_t size = 0, done = 0;
    EXPECT_TRUE(handle.GetSize(size).Ok());
    std::string text(size, '?');
    EXPECT_TRUE(handle.ReadAt(text.data(), size, 0, done).Ok());
    EXPECT_EQ(done, size);
    return text;
  }

  // Declared before the handle, so the folder outlives it: members are destroyed in reverse order.
  TempDir dir;
  TFileHandle handle;
};

TEST_F(FileHandleTest, WritesAndReadsAtOffsetsWithZerosInGaps) {
  std::int64_t done = -1;
  ASSERT_TRUE(handle.WriteAt("abc", 3, 0, done).Ok());
  EXPECT_EQ(done, 3);
  // Offsets 3 to 5 were never written; they must read as zeros, which gives 9 bytes in all.
  ASSERT_TRUE(handle.WriteAt("xyz", 3, 6, done).Ok());
  EXPECT_EQ(ReadAll(), std::string("abc\0\0\0xyz", 9));

  char buffer[8] = "-------";
  // The file ends at offset 9, so a read of 7 from offset 5 gets 4 bytes, one zero and "xyz". That
  // is a success, and the last three dashes stay untouched.
  ASSERT_TRUE(handle.ReadAt(buffer, 7, 5, done).Ok());  // runs into the end of the file
  EXPECT_EQ(done, 4);
  EXPECT_EQ(std::string(buffer, 7), std::string("\0xyz---", 7));

  ASSERT_TRUE(handle.SetSize(2).Ok());
  EXPECT_EQ(ReadAll(), "ab");
  ASSERT_TRUE(handle.Flush().Ok());
  ASSERT_TRUE(handle.Close().Ok());
  EXPECT_FALSE(handle.IsOpen());
  EXPECT_EQ(handle.Descriptor(), -1);
}

TEST_F(FileHandleTest, ShortAndInterruptedTransfersAreResumed) {
  FileFaults faults;
  // The faults are used up in the order they are queued: 3 bytes, an interruption, 1 byte, then an
  // unhindered call for the remaining 6. That makes four calls for ten bytes.
  faults.Limit(FileFaults::Call::PWrite, 3);
  faults.Fail(FileFaults::Call::PWrite, EINTR);
  faults.Limit(FileFaults::Call::PWrite, 1);
  std::int64_t done = 0;
  ASSERT_TRUE(handle.WriteAt("0123456789", 10, 0, done).Ok());
  EXPECT_EQ(done, 10);
  EXPECT_EQ(faults.Calls(FileFaults::Call::PWrite), 4);

  // Here 4 bytes, an interruption and the remaining 6 make three calls.
  faults.Limit(FileFaults::Call::PRead, 4);
  faults.Fail(FileFaults::Call::PRead, EINTR);
  char buffer[10];
  ASSERT_TRUE(handle.ReadAt(buffer, 10, 0, done).Ok());
  EXPECT_EQ(done, 10);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_EQ(faults.Calls(FileFaults::Call::PRead), 3);
}

TEST_F(FileHandleTest, AVectoredWriteIsOneSystemCall) {
  VectoredDigits digits;
  VectoredWriteLog log;
  std::int64_t done = 0;
  ASSERT_TRUE(digits.WriteTo(handle, done).Ok());
  EXPECT_EQ(done, 10);
  // A single entry shows that all four buffers, the empty one included, went down in one call at
  // offset 0.
  EXPECT_EQ(log.Log, std::vector<std::string>{"writev@0+4"});
  EXPECT_EQ(ReadAll(), "0123456789");
}

// A short vectored write goes on inside the buffer where it stopped; to a fault table
// each buffer is a write of its own.
TEST_F(FileHandleTest, ShortAndInterruptedVectoredWritesAreResumed) {
  // Writes counts calls per non-empty buffer, so three without a fault. A cut at 2 bytes gives 2,
  // 1, 4 and 3, four writes. In the third case the first limit is too large to cut anything, so
  // the first buffer passes whole; then come 1 byte, an interruption, the other 3 and the last
  // buffer, five in all.
  const struct {
    const char* Name;
    std::vector<std::size_t> Limits;  // of the writes in turn; -1 for an EINTR
    int Writes;
  } cases[] = {
      {"no fault", {}, 3},
      {"cut inside the first buffer", {2}, 4},
      {"cut inside the second, then interrupted", {static_cast<std::size_t>(-1) >> 1, 1, std::size_t(-1)}, 5},
      {"cut to a byte at a time in the last buffer", {3, 4, 1, 1}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one file; digits left by the case before would hide bytes that this one
    // failed to write.
    ASSERT_TRUE(handle.SetSize(0).Ok());
    FileFaults faults;
    for (std::size_t limit : c.Limits) {
      if (limit == std::size_t(-1))
        faults.Fail(FileFaults::Call::PWrite, EINTR);
      else
        faults.Limit(FileFaults::Call::PWrite, limit);
    }
    VectoredDigits digits;
    std::int64_t done = 0;
    ASSERT_TRUE(digits.WriteTo(handle, done).Ok());
    EXPECT_EQ(done, 10);
    EXPECT_EQ(faults.Calls(FileFaults::Call::PWrite), c.Writes);
    EXPECT_EQ(ReadAll(), "0123456789");
  }
}

struct FailureCase {
  const char* Name;
  std::function<void(FileFaults&)> Inject;
  std::function<TSysResult(TFileHandle&, std::int64_t& done)> Call;
  int Error;
  // Bytes moved before the error; it stays 0 for the calls that move none.
  std::int64_t Done;
  const char* Message;
};

TEST_F(FileHandleTest, FailuresReportTheBytesMovedAndTheSystemsReason) {
  const FailureCase cases[] = {
      {"write that runs out of space",
       [](FileFaults& f) {
         // Four bytes go through before the disk is full, so the caller must see both ENOSPC and a
         // count of 4.
         f.Limit(FileFaults::Call::PWrite, 4);
         f.Fail(FileFaults::Call::PWrite, ENOSPC);
       },
       [](TFileHandle& h, std::int64_t& done) { return h.WriteAt("0123456789", 10, 0, done); }, ENOSPC, 4,
       "No space left on device"},
      {"vectored write that runs out of space in its second buffer",
       [](FileFaults& f) {
         // Three bytes fill the first buffer and one more lands in the second, so the count across
         // buffers is 4.
         f.Limit(FileFaults::Call::PWrite, 3);
         f.Limit(FileFaults::Call::PWrite, 1);
         f.Fail(FileFaults::Call::PWrite, ENOSPC);
       },
       [](TFileHandle& h, std::int64_t& done) { return VectoredDigits().WriteTo(h, done); }, ENOSPC, 4,
       "No space left on device"},
      {"vectored write that moves nothing", [](FileFaults& f) { f.Limit(FileFaults::Call::PWrite, 0); },
       [](TFileHandle& h, std::int64_t& done) { return VectoredDigits().WriteTo(h, done); }, EIO, 0,
       "Input/output error"},
      {"write that moves nothing", [](FileFaults& f) { f.Limit(FileFaults::Call::PWrite, 0); },
       [](TFileHandle& h, std::int64_t& done) { return h.WriteAt("0123456789", 10, 0, done); }, EIO, 0,
       "Input/output error"},
      {"read that fails", [](FileFaults& f) { f.Fail(FileFaults::Call::PRead, EIO); },
       [](TFileHandle& h, std::int64_t& done) {
         char buffer[4];
         return h.ReadAt(buffer, 4, 0, done);
       },
       EIO, 0, "Input/output error"},
      {"flush", [](FileFaults& f) { f.Fail(FileFaults::Call::FDataSync, EIO); },
       [](TFileHandle& h, std::int64_t&) { return h.Flush(); }, EIO, 0, "Input/output error"},
      {"size change", [](FileFaults& f) { f.Fail(FileFaults::Call::FTruncate, EFBIG); },
       [](TFileHandle& h, std::int64_t&) { return h.SetSize(1); }, EFBIG, 0, "File too large"},
      {"size", [](FileFaults& f) { f.Fail(FileFaults::Call::FStat, EIO); },
       [](TFileHandle& h, std::int64_t& size) { return h.GetSize(size); }, EIO, 0, "Input/output error"},
  };
  // The cases run on one handle and in this order. The first two both leave "0123" at offset 0,
  // and the later ones must change nothing, the refused SetSize(1) included.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FileFaults faults;
    c.Inject(faults);
    std::int64_t done = 0;
    const TSysResult result = c.Call(handle, done);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.ErrorCode(), c.Error);
    EXPECT_EQ(result.ErrorMessage(), c.Message);
    EXPECT_EQ(done, c.Done);
  }
  EXPECT_EQ(ReadAll(), "0123");  // what the first write got onto the disk stays
}

TEST_F(FileHandleTest, AFailedCloseStillReleasesTheDescriptor) {
  FileFaults faults;
  // Linux frees a descriptor even when close reports an error. Closing the number again could hit
  // a file opened since, so the second Close must succeed without a system call, and the count
  // stays at 1.
  faults.Fail(FileFaults::Call::Close, EIO);
  const TSysResult result = handle.Close();
  EXPECT_EQ(result.ErrorCode(), EIO);
  EXPECT_FALSE(handle.IsOpen());
  EXPECT_TRUE(handle.Close().Ok());  // nothing left to close
  EXPECT_EQ(faults.Calls(FileFaults::Call::Close), 1);
}

TEST(TFileHandle, OpenFailuresCarryTheSystemsReason) {
  TempDir dir;
  struct Case {
    std::string Path;
    TFileAccess Access;
    TFileCreation Creation;
    int Error;
  };
  // A plain read-only open(2) accepts a folder, so the EISDIR case holds the handle to refusing
  // one itself.
  const Case cases[] = {
      {dir.File("missing"), TFileAccess::Read, TFileCreation::OpenExisting, ENOENT},
      {dir.File("no-folder/new"), TFileAccess::ReadWrite, TFileCreation::CreateAlways, ENOENT},
      {dir.Path(), TFileAccess::Read, TFileCreation::OpenExisting, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    TFileHandle handle;
    const TSysResult result = handle.Open(c.Path, c.Access, c.Creation);
    EXPECT_EQ(result.ErrorCode(), c.Error);
    EXPECT_FALSE(handle.IsOpen());
  }
}

TEST(TFileHandle, MovingHandsTheDescriptorOver) {
  TempDir dir;
  TFileHandle first;
  ASSERT_TRUE(first.Open(dir.File("f"), TFileAccess::ReadWrite, TFileCreation::CreateAlways).Ok());
  const int descriptor = first.Descriptor();
  TFileHandle second(std::move(first));
  // The moved-from handle must count as closed, or two objects would close one descriptor.
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(second.Descriptor(), descriptor);
  std::int64_t done = 0;
  EXPECT_TRUE(second.WriteAt("x", 1, 0, done).Ok());
}

}  // namespace
}  // namespace plat
