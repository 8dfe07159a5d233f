// The buffered reading of the old book file: the same bytes as the file gives, at every
// position and across the buffer's edges, reads and skips of every size, and a read
// that the system fails giving only the bytes before it.

#include <gtest/gtest.h>

#include <cerrno>

#include <fstream>
#include <random>
#include <string>

#include "app/bookstore/ReadAheadStream.h"
#include "platform/os/FileStream.h"
#include "platform/richtext/ByteArrayStream.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

namespace larderix {
namespace {

QByteArray Pattern(int Size) {
  QByteArray bytes(Size, '\0');
  for (int i = 0; i < Size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST(ReadAheadStream, GivesTheSourcesBytesForAnyReadsAndSkips) {
  constexpr std::int32_t kSize = 3 * TReadAheadStream::kBufferSize + 123;
  const QByteArray bytes = Pattern(kSize);
  plat::TByteArrayStream direct(bytes);
  plat::TByteArrayStream source(bytes);
  source.SetPosition(5);
  TReadAheadStream buffered(source);
  direct.SetPosition(5);
  EXPECT_EQ(buffered.Size(), kSize);
  EXPECT_EQ(buffered.Position(), 5);
  std::mt19937 random(3);
  // Sizes around the buffer's: small fields, bodies, and reads larger than the buffer.
  const std::int32_t sizes[] = {1, 2, 4, 1000, TReadAheadStream::kBufferSize - 1, TReadAheadStream::kBufferSize + 1};
  while (direct.Position() < kSize) {
    const std::int32_t count = sizes[random() % std::size(sizes)];
    if (random() % 4 == 0) {
      EXPECT_EQ(buffered.Seek(count, plat::TSeekOrigin::soCurrent), direct.Seek(count, plat::TSeekOrigin::soCurrent));
      continue;
    }
    std::string expected(std::size_t(count), '\0'), read(std::size_t(count), '\0');
    const std::int32_t expectedCount = direct.Read(expected.data(), count);
    ASSERT_EQ(buffered.Read(read.data(), count), expectedCount);
    ASSERT_EQ(read, expected);
    ASSERT_EQ(buffered.Position(), direct.Position());
  }
  // Back to an earlier place, and from the end.
  std::string first(10, '\0');
  EXPECT_EQ(buffered.Seek(-kSize, plat::TSeekOrigin::soEnd), 0);
  EXPECT_EQ(buffered.Read(first.data(), 10), 10);
  EXPECT_EQ(QByteArray::fromStdString(first), bytes.left(10));
  EXPECT_EQ(buffered.Seek(-1, plat::TSeekOrigin::soBeginning), -1);
  EXPECT_EQ(buffered.Position(), 10);
  EXPECT_EQ(buffered.Write("x", 1), 0);
}

TEST(ReadAheadStream, AFailedSystemReadGivesOnlyTheBytesBeforeIt) {
  qdb::test::TempDir folder;
  const std::string path = folder.File("old.zbk");
  const QByteArray bytes = Pattern(2 * TReadAheadStream::kBufferSize);
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
  plat::TFileStream file(path, plat::fmOpenRead);
  TReadAheadStream buffered(file);
  std::string read(std::size_t(bytes.size()), '\0');
  {
    using qdb::test::FileFaults;
    FileFaults faults;
    faults.Limit(FileFaults::Call::PRead, std::size_t(1) << 30);
    faults.Fail(FileFaults::Call::PRead, EIO);
    EXPECT_EQ(buffered.Read(read.data(), 100), 100);
    EXPECT_EQ(buffered.Read(read.data() + 100, std::int32_t(bytes.size()) - 100), TReadAheadStream::kBufferSize - 100);
  }
  EXPECT_EQ(QByteArray::fromStdString(read).left(TReadAheadStream::kBufferSize),
            bytes.left(TReadAheadStream::kBufferSize));
}

}  // namespace
}  // namespace larderix
