#include "platform/rtl/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace plat {
namespace {

// A stream over a string that moves at most MaxTransfer bytes per call.
class StringStream : public TStream {
public:
  explicit StringStream(std::string data = {}, std::int32_t maxTransfer = 1 << 30)
      : Data(std::move(data)), MaxTransfer(maxTransfer) {}

  std::int32_t Read(void* Buffer, std::int32_t Count) override {
    auto n = static_cast<std::int32_t>(std::min<std::int64_t>({Count, MaxTransfer, std::int64_t(Data.size()) - Pos}));
    if (n <= 0) return 0;
    std::memcpy(Buffer, Data.data() + Pos, n);
    Pos += n;
    return n;
  }
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
    auto n = std::min(Count, MaxTransfer);
    if (Pos + n > std::int64_t(Data.size())) Data.resize(Pos + n);
    std::memcpy(Data.data() + Pos, Buffer, n);
    Pos += n;
    return n;
  }
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
    Pos = Origin == TSeekOrigin::soBeginning ? Offset : Origin == TSeekOrigin::soCurrent ? Pos + Offset
                                                                                         : Data.size() + Offset;
    return Pos;
  }

  std::string Data;
  std::int32_t MaxTransfer;
  std::int64_t Pos = 0;
};

TEST(TStream, ExactTransfersRaiseOnShortCounts) {
  StringStream s("abc");
  char buf[4] = {};
  s.ReadBuffer(buf, 3);
  EXPECT_STREQ(buf, "abc");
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
  EXPECT_EQ(dest.CopyFrom(source, 0), 100000);
  EXPECT_EQ(dest.Data, source.Data);

  source.SetPosition(10);
  StringStream part;
  EXPECT_EQ(part.CopyFrom(source, 5), 5);
  EXPECT_EQ(part.Data, "qqqqq");
  EXPECT_EQ(source.Position(), 15);
}

}  // namespace
}  // namespace plat
