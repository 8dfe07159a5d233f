/*
 * Checks the routines that turn an incomplete read, write or seek into an error carrying the
 * caller's code. The stream itself just returns a count, so several tests first show that count
 * and then repeat the same transfer through the routine. Injected faults make the system calls
 * stop part way.
 */
#include "engine/foundation/streams/QDBExactTransfer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "engine/foundation/streams/QDBFileStream.h"
#include "engine/foundation/streams/QDBMemoryStream.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"

namespace qdb {
namespace {

using test::FileFaults;
using test::TempDir;

class ExactTransferTest : public ::testing::Test {
protected:
  // Leaves the position at 10, the end, so the tests set their own position before a transfer.
  void SetUp() override { stream.WriteBuffer("0123456789", 10); }
  TempDir dir;
  // Declared after `dir`, whose path it needs, and so closed before the folder object is
  // destroyed.
  TQDBFileStream stream{dir.File("f"), plat::fmCreate};
};

TEST_F(ExactTransferTest, WholeTransfersPassQuietly) {
  stream.SetPosition(2);
  char buffer[4];
  ReadStreamExact(buffer, 4, stream, 1);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  WriteStreamExact("ab", 2, stream, 1);
  SeekStreamExact(stream, 1, 1);
  // A request for zero bytes is complete at once and does not move the position.
  ReadStreamExact(buffer, 0, stream, 1);
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_EQ(stream.Size(), 10);
}

TEST_F(ExactTransferTest, AnInjectedShortWriteIsACountForTheStreamAndAnErrorForTheRoutine) {
  FileFaults faults;
  stream.SetPosition(8);
  // The first system write takes three bytes and the next one fails, so six bytes end as a count
  // of 3.
  faults.Limit(FileFaults::Call::PWrite, 3);
  faults.Fail(FileFaults::Call::PWrite, ENOSPC);
  EXPECT_EQ(stream.Write("abcdef", 6), 3);  // no error from the stream itself

  stream.SetPosition(8);
  faults.Limit(FileFaults::Call::PWrite, 3);
  faults.Fail(FileFaults::Call::PWrite, ENOSPC);
  // The message gives the position before the transfer, 8, but the size after it: 8 + 3 = 11.
  EXPECT_QDB_ERROR(WriteStreamExact("abcdef", 6, stream, 20777), 20777,
                   "Cannot write to stream. Position = 8, Stream size = 11, Block size = 6, Bytes Write = 3"
                   " - Native error: 20777");
}

TEST_F(ExactTransferTest, AnInjectedShortReadIsACountForTheStreamAndAnErrorForTheRoutine) {
  FileFaults faults;
  char buffer[6];
  stream.SetPosition(1);
  faults.Limit(FileFaults::Call::PRead, 2);
  faults.Fail(FileFaults::Call::PRead, EIO);
  EXPECT_EQ(stream.Read(buffer, 6), 2);

  stream.SetPosition(1);
  faults.Limit(FileFaults::Call::PRead, 2);
  faults.Fail(FileFaults::Call::PRead, EIO);
  EXPECT_QDB_ERROR(ReadStreamExact(buffer, 6, stream, 10390), 10390,
                   "Cannot read from stream. Position = 1, Stream size = 10, Block size = 6, Bytes Read = 2"
                   " - Native error: 10390");

  stream.SetPosition(7);  // the end of the stream is a short read too
  EXPECT_QDB_ERROR(ReadStreamExact(buffer, 6, stream, 10390), 10390,
                   "Cannot read from stream. Position = 7, Stream size = 10, Block size = 6, Bytes Read = 3"
                   " - Native error: 10390");
}

TEST_F(ExactTransferTest, ASeekThatDoesNotArriveRaises) {
  stream.SetPosition(4);
  EXPECT_QDB_ERROR(SeekStreamExact(stream, -2, 30372), 30372,
                   "Cannot set stream position to -2. Position = 4, Size = 10 - Native error: 30372");
  // The failed seek leaves the stream where it was.
  EXPECT_EQ(stream.Position(), 4);

  TQDBMemoryStream memory;  // a memory stream takes any position, past the end too
  SeekStreamExact(memory, 50, 30372);
  EXPECT_EQ(memory.Position(), 50);
}

}  // namespace
}  // namespace qdb
