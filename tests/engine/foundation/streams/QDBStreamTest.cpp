/*
 * Checks the copying that streams share, using memory streams for the normal paths and a file
 * stream where system calls have to fail. Save and load move the content in chunks of the block
 * size, report progress after each chunk and put both positions back at the end. The stream whose
 * method is called supplies the block size and the progress event, whichever side of the copy it
 * is on. A failed copy raises a code that tells reading from writing and saving from loading.
 */
#include "engine/foundation/streams/QDBStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/foundation/streams/QDBFileStream.h"
#include "engine/foundation/streams/QDBMemoryStream.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/StreamContent.h"
#include "tests/support/TempDir.h"

namespace qdb {
namespace {

using test::FileFaults;
using test::StreamContent;
using test::TempDir;

// Replaces the content and leaves the position at the end, which is why later checks find a filled
// source at its full size.
void Fill(TQDBStream& s, const std::string& text) {
  s.SetSize(0);
  s.SetPosition(0);
  s.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
}

// The digit shows the offset modulo 10, so Digits(12) is "012345678901" and a shifted or lost
// chunk shows up in a comparison.
std::string Digits(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

TEST(TQDBStream, SaveToStreamWritesAtTheDestinationsPositionAndKeepsBoth) {
  TQDBMemoryStream source, dest;
  Fill(source, Digits(25));
  source.SetPosition(7);
  Fill(dest, std::string(12, '.'));
  // Two of the 12 dots lie behind position 10 and are overwritten, so the result is 10 dots and 25
  // digits. The source is copied from its start even though its position is 7.
  dest.SetPosition(10);
  source.SetBlockSize(10);  // three chunks: 10, 10, 5
  std::vector<double> progress;
  source.OnProgress = [&](TQDBStream& sender, double percent) {
    EXPECT_EQ(&sender, &source);
    progress.push_back(percent);
  };

  source.SaveToStream(dest);
  EXPECT_EQ(StreamContent(dest), ".........." + Digits(25));
  EXPECT_EQ(dest.Position(), 10);
  EXPECT_EQ(source.Position(), 7);
  // The chunks end at 10, 20 and 25 of 25 bytes, giving 40, 80 and 100. The first 0 and the second
  // 100 come from the start and the end of the copy, so an empty source reports those two as well.
  EXPECT_EQ(progress, (std::vector<double>{0, 40, 80, 100, 100}));

  TQDBMemoryStream empty;
  progress.clear();
  empty.OnProgress = source.OnProgress = [&](TQDBStream&, double percent) { progress.push_back(percent); };
  empty.SaveToStream(dest);
  EXPECT_EQ(progress, (std::vector<double>{0, 100}));
}

TEST(TQDBStream, LoadFromStreamWithPositionTakesExactlyThePart) {
  TQDBMemoryStream source, dest;
  Fill(source, Digits(200));
  source.SetPosition(3);
  Fill(dest, "old content");
  dest.SetPosition(11);
  // Fifty bytes in blocks of 20 make chunks of 20, 20 and 10. The source then stands at 120, 140
  // and 150 of 200, hence 60, 70 and 75 percent.
  dest.SetBlockSize(20);
  std::vector<double> progress;
  dest.OnProgress = [&](TQDBStream&, double percent) { progress.push_back(percent); };

  dest.LoadFromStreamWithPosition(source, 100, 50);
  EXPECT_EQ(StreamContent(dest), Digits(200).substr(100, 50));
  EXPECT_EQ(dest.Position(), 11);  // the old position, though the content changed
  EXPECT_EQ(source.Position(), 3);
  // Progress is the source's position in the whole source.
  EXPECT_EQ(progress, (std::vector<double>{0, 60, 70, 75, 100}));

  // Loading without a position takes the whole source, although it still stands at 3.
  dest.LoadFromStream(source);
  EXPECT_EQ(StreamContent(dest), Digits(200));
}

// The copy buffer is sized to what is copied when that is less than a block: contents
// shorter than, as long as and longer than a block copy whole both ways.
TEST(TQDBStream, CopiesAroundTheBlockSizeKeepEveryByte) {
  for (const int size : {1, 19, 20, 21, 45}) {
    TQDBMemoryStream source, saved, loaded;
    Fill(source, Digits(size));
    source.SetBlockSize(20);
    loaded.SetBlockSize(20);
    source.SaveToStream(saved);
    loaded.LoadFromStreamWithPosition(source, 0, size);
    EXPECT_EQ(StreamContent(saved), Digits(size)) << size;
    EXPECT_EQ(StreamContent(loaded), Digits(size)) << size;
  }
}

TEST(TQDBStream, CopyFailuresRaiseTheirCodes) {
  TQDBMemoryStream source, dest;
  Fill(source, Digits(120));
  // Only 20 of the 50 bytes lie between position 100 and the end at 120. The short read is an
  // error here, not a shorter result.
  EXPECT_QDB_ERROR(dest.LoadFromStreamWithPosition(source, 100, 50), 10148,
                   "Cannot read from stream. Position = 100, Stream size = 120, Block size = 50, Bytes Read = 20"
                   " - Native error: 10148");
  EXPECT_EQ(source.Position(), 120);  // the restored position of the source
  EXPECT_QDB_ERROR(dest.LoadFromStreamWithPosition(source, -1, 50), 10148,
                   "Cannot read from stream. Position = -1, Stream size = 120, Block size = 50, Bytes Read = 0"
                   " - Native error: 10148");

  // Saving checks the source's block size and loading the destination's, so each call meets its
  // own bad value and its own code.
  source.SetBlockSize(0);
  EXPECT_QDB_ERROR(source.SaveToStream(dest), 10418, "Stream block size = 0 is not allowed - Native error: 10418");
  dest.SetBlockSize(-5);
  EXPECT_QDB_ERROR(dest.LoadFromStream(source), 10419, "Stream block size = 0 is not allowed - Native error: 10419");
}

TEST(TQDBStream, ShortFileWritesRaiseWithTheDestinationsFigures) {
  TempDir dir;
  TQDBMemoryStream memory;
  Fill(memory, Digits(300));
  memory.SetBlockSize(100);
  TQDBFileStream file(dir.File("f"), plat::fmCreate);
  file.SetBlockSize(100);

  FileFaults faults;
  // Each fault is used up by one call, in this order. The first chunk passes whole, the second
  // gets 40 bytes through and its retry fails. The message gives the chunk's start at 100, the
  // file's size of 140 and the 40 bytes written.
  faults.Limit(FileFaults::Call::PWrite, 100);
  faults.Limit(FileFaults::Call::PWrite, 40);
  faults.Fail(FileFaults::Call::PWrite, ENOSPC);
  EXPECT_QDB_ERROR(memory.SaveToStream(file), 10147,
                   "Cannot write to stream. Position = 100, Stream size = 140, Block size = 100, Bytes Write = 40"
                   " - Native error: 10147");

  // Loading replaces the old 140 bytes, so the figures start again from 0 and the file ends up
  // with just the 10 bytes written.
  faults.Limit(FileFaults::Call::PWrite, 10);
  faults.Fail(FileFaults::Call::PWrite, EIO);
  EXPECT_QDB_ERROR(file.LoadFromStream(memory), 10149,
                   "Cannot write to stream. Position = 0, Stream size = 10, Block size = 100, Bytes Write = 10"
                   " - Native error: 10149");

  // The read fault can be set this early because the next two calls do not read; it waits for
  // SaveToStream. The block size in the message is 3, since the chunk is cut to the content.
  faults.Fail(FileFaults::Call::PRead, EIO);
  file.SetSize(0);
  file.WriteBuffer("abc", 3);
  EXPECT_QDB_ERROR(file.SaveToStream(memory), 10146,
                   "Cannot read from stream. Position = 0, Stream size = 3, Block size = 3, Bytes Read = 0"
                   " - Native error: 10146");
}

TEST(TQDBStream, SavesToAndLoadsFromFiles) {
  TempDir dir;
  TQDBMemoryStream original, loaded;
  Fill(original, Digits(250000));  // more than two blocks
  original.SaveToFile(dir.File("saved"));
  original.SaveToFile(dir.File("saved"));  // replaces, does not append
  loaded.LoadFromFile(dir.File("saved"));
  EXPECT_EQ(StreamContent(loaded), Digits(250000));

  // The file is opened before the old content is touched, so a missing file costs nothing.
  EXPECT_QDB_ERROR(loaded.LoadFromFile(dir.File("missing")), 10105,
                   "Cannot open file. FileName = " + dir.File("missing") + ", Mode = 32 - Native error: 10105");
  EXPECT_EQ(StreamContent(loaded), Digits(250000));  // untouched by the failed load
}

}  // namespace
}  // namespace qdb
