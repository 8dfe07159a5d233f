/*
 * Checks the transfers, position and copying of the stream base class through an in-memory string
 * stream.
 */
#include "platform/rtl/Stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/StringStream.h"

namespace plat {
namespace {

using qdb::test::StringStream;

TEST(TStream, ExactTransfersRaiseOnShortCounts) {
  StringStream s("abc");
  // The zeroed fourth byte ends the text for the string comparison.
  char buf[4] = {};
  s.ReadBuffer(buf, 3);
  EXPECT_STREQ(buf, "abc");
  // Only two bytes remain from here, so asking for three must raise.
  s.SetPosition(1);
  try {
    s.ReadBuffer(buf, 3);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  StringStream limited("", 2);
  try {
    limited.WriteBuffer("xyz", 3);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
}

TEST(TStream, SizeKeepsThePositionAndCopyFromZeroTakesAll) {
  StringStream source(std::string(100000, 'q'));
  source.SetPosition(70);
  EXPECT_EQ(source.Size(), 100000);
  EXPECT_EQ(source.Position(), 70);

  StringStream dest;
  // A count of zero copies the whole source from its start, although its position is 70.
  EXPECT_EQ(dest.CopyFrom(source, 0), 100000);
  EXPECT_EQ(dest.Data, source.Data);

  source.SetPosition(10);
  StringStream part;
  // A non-zero count copies from the current position, moving it from 10 to 15.
  EXPECT_EQ(part.CopyFrom(source, 5), 5);
  EXPECT_EQ(part.Data, "qqqqq");
  EXPECT_EQ(source.Position(), 15);
}

}  // namespace
}  // namespace plat
