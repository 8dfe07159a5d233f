#include "engine/foundation/compression/PPMCoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/foundation/compression/PPMModel.h"
#include "engine/foundation/streams/QDBCRC32.h"
#include "engine/foundation/compression/QDBCompression.h"
#include "tests/support/RecipeText.h"

namespace qdb {
namespace {

using test::RecipeText;

std::string Bytes(const THeapBuffer& buffer, std::int32_t size) {
  return std::string(reinterpret_cast<const char*>(buffer.Data()), size);
}

std::string Compress(int mode, const std::string& in) {
  THeapBuffer out;
  std::int32_t size = 0;
  if (!CompressBuffer(acaPPM, static_cast<std::uint8_t>(mode), in.data(), static_cast<std::int32_t>(in.size()), out,
                      size))
    return "<failed>";
  return Bytes(out, size);
}

// The decoded bytes, or "<failed>"; never more than expected bytes.
std::string Decompress(const std::string& in, std::int32_t expected) {
  THeapBuffer out;
  std::int32_t size = expected;
  if (!DecompressBuffer(acaPPM, in.data(), static_cast<std::int32_t>(in.size()), out, size)) return "<failed>";
  EXPECT_LE(size, expected);
  return Bytes(out, size);
}

std::uint32_t HeaderWord(const std::string& packed) {
  return static_cast<std::uint8_t>(packed[0]) | static_cast<std::uint8_t>(packed[1]) << 8 |
         static_cast<std::uint8_t>(packed[2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(packed[3])) << 24;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(PPMCoder, HeaderWordNamesOrderMemoryAndVariantG) {
  const std::uint32_t words[10] = {0, 0x6011, 0x6022, 0x6063, 0x60F4, 0x6156, 0x6187, 0x6279, 0x663C, 0x663F};
  for (int mode = 1; mode <= 9; ++mode) EXPECT_EQ(HeaderWord(Compress(mode, "x")), words[mode]) << "mode " << mode;
}

TEST(PPMCoder, RoundTripsAtEveryMode) {
  const std::pair<const char*, std::string> inputs[] = {
      {"text", RecipeText(40000)},
      {"random", RandomBytes(8000, 3)},
      {"zeros", std::string(20000, '\0')},
      {"one byte", "Q"},
      {"every byte", [] {
         std::string all;
         for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
         return all + all;
       }()},
  };
  for (int mode = 1; mode <= 9; ++mode)
    for (const auto& [name, input] : inputs) {
      SCOPED_TRACE(testing::Message() << name << ", mode " << mode);
      const std::string packed = Compress(mode, input);
      ASSERT_NE(packed, "<failed>");
      // The room CompressBuffer gives the coder suffices even for random bytes.
      EXPECT_LE(packed.size(), input.size() + input.size() / 20 + 50);
      EXPECT_TRUE(Decompress(packed, static_cast<std::int32_t>(input.size())) == input);
    }
}

// The output is part of stored files: the same input gives the same bytes, in every
// run and every build.
TEST(PPMCoder, OutputIsIdenticalAcrossRuns) {
  const std::string text = RecipeText(50000, 11);
  const std::uint32_t crcs[10] = {0,          0xA3D1CF82, 0xA5952A89, 0x8BAE6C27, 0x9677BBB7,
                                  0xA9035B92, 0x81AD0CB5, 0xEAFE357E, 0xA51053CA, 0x76F45116};
  for (int mode = 1; mode <= 9; ++mode) {
    const std::string packed = Compress(mode, text);
    EXPECT_TRUE(Compress(mode, text) == packed) << "mode " << mode;
    EXPECT_EQ(CalcCRC32(0, packed.data(), static_cast<std::int32_t>(packed.size())), crcs[mode]) << "mode " << mode;
  }
}

TEST(PPMCoder, RefusesOtherVariantsAndShortHeaders) {
  std::string packed = Compress(1, "some text");
  ASSERT_EQ(HeaderWord(packed), 0x6011u);
  const std::pair<const char*, std::string> refused[] = {
      {"variant F", std::string("\x11\x50\x00\x00", 4) + packed.substr(4)},
      {"upper half set", std::string("\x11\x60\x01\x00", 4) + packed.substr(4)},
      {"header only, cut", packed.substr(0, 3)},
  };
  for (const auto& [name, input] : refused) EXPECT_EQ(Decompress(input, 9), "<failed>") << name;
  EXPECT_EQ(Decompress(packed, 9), "some text");
}

// The decoder never writes past the expected size: data that decodes to more fails.
TEST(PPMCoder, DecodingStopsAtTheExpectedSize) {
  const std::string text = RecipeText(5000);
  const std::string packed = Compress(3, text);
  EXPECT_EQ(Decompress(packed, 4999), "<failed>");
  EXPECT_EQ(Decompress(packed, 0), "<failed>");
  EXPECT_TRUE(Decompress(packed, 6000) == text);
}

// 4 MB that begin with 512 KB of varied bytes overflow the 2 MB model of mode 1,
// which starts again, at the same symbol when decoding.
TEST(PPMCoder, FourMegabytesAtModeOneRestartTheModel) {
  std::mt19937 random(3);
  std::string input(512 << 10, '\0');
  for (char& c : input) c = static_cast<char>(32 + random() % 96);
  input += RecipeText((4 << 20) - input.size(), 5);

  TPPMSubAllocator memory;
  ASSERT_TRUE(memory.Start(2 << 20));
  TPPMModel model(memory);
  model.Start(2);
  std::vector<std::uint8_t> out(input.size());
  TPPMRangeEncoder coder(out.data(), static_cast<std::int32_t>(out.size()));
  for (char c : input) ASSERT_TRUE(model.EncodeSymbol(coder, static_cast<std::uint8_t>(c)));
  EXPECT_GT(model.RestartCount(), 0);

  const std::string packed = Compress(1, input);
  ASSERT_NE(packed, "<failed>");
  EXPECT_TRUE(Decompress(packed, static_cast<std::int32_t>(input.size())) == input);
}

}  // namespace
}  // namespace qdb
