#include "engine/foundation/compression/QDBCompression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/compression/BZip2Buffer.h"
#include "engine/foundation/compression/CompressionOutput.h"
#include "engine/foundation/compression/ZLibBuffer.h"
#include "tests/support/ExpandingBZip2Block.h"
#include "tests/support/RecipeText.h"
#include "tests/support/TempDir.h"

namespace qdb {
namespace {

using test::RecipeText;
using test::TempDir;

struct TOutcome {
  bool Ok;
  std::string Bytes;
};

// Checks the promise of both routines: True gives bytes, False gives no buffer and a
// size of 0.
TOutcome Outcome(bool ok, const THeapBuffer& out, std::int32_t size) {
  if (!ok) {
    EXPECT_FALSE(out);
    EXPECT_EQ(size, 0);
    return {false, ""};
  }
  EXPECT_GT(size, 0);
  return {true, std::string(reinterpret_cast<const char*>(out.Data()), size)};
}

TOutcome Compress(TQDBCompressionAlgorithm algorithm, int mode, const std::string& in) {
  THeapBuffer out;
  std::int32_t size = -1;
  const bool ok = CompressBuffer(algorithm, static_cast<std::uint8_t>(mode), in.data(),
                                 static_cast<std::int32_t>(in.size()), out, size);
  return Outcome(ok, out, size);
}

TOutcome Decompress(TQDBCompressionAlgorithm algorithm, const std::string& in, std::int32_t expected) {
  THeapBuffer out;
  std::int32_t size = expected;
  const bool ok = DecompressBuffer(algorithm, in.data(), static_cast<std::int32_t>(in.size()), out, size);
  return Outcome(ok, out, size);
}

TEST(CompressBuffer, RefusesNothingToDoAndModesOutOfRange) {
  const struct {
    TQDBCompressionAlgorithm algorithm;
    int mode;
    std::string input;
  } cases[] = {
      {acaNone, 1, "abc"},  {acaZLIB, 1, ""}, {acaBZIP, 1, ""},  {acaPPM, 1, ""},
      {TQDBCompressionAlgorithm(4), 1, "abc"}, {acaZLIB, 10, "abc"}, {acaBZIP, 0, "abc"}, {acaBZIP, 10, "abc"},
      {acaPPM, 0, "abc"}, {acaPPM, 10, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "algorithm " << int(c.algorithm) << " mode " << c.mode);
    EXPECT_FALSE(Compress(c.algorithm, c.mode, c.input).Ok);
  }
  for (TQDBCompressionAlgorithm algorithm : {acaNone, TQDBCompressionAlgorithm(4)})
    EXPECT_FALSE(Decompress(algorithm, "abc", 3).Ok);
  for (TQDBCompressionAlgorithm algorithm : {acaZLIB, acaBZIP, acaPPM}) EXPECT_FALSE(Decompress(algorithm, "", 3).Ok);
}

TEST(CompressBuffer, RoundTripsEveryAlgorithmAndMode) {
  const std::string text = RecipeText(30000);
  for (TQDBCompressionAlgorithm algorithm : {acaZLIB, acaBZIP, acaPPM})
    for (int mode = algorithm == acaZLIB ? 0 : 1; mode <= 9; ++mode) {
      SCOPED_TRACE(testing::Message() << CompressionAlgorithmNames[algorithm] << " mode " << mode);
      const TOutcome packed = Compress(algorithm, mode, text);
      ASSERT_TRUE(packed.Ok);
      if (mode > 0) {
        EXPECT_LT(packed.Bytes.size(), text.size() / 2);
      }
      const TOutcome unpacked = Decompress(algorithm, packed.Bytes, static_cast<std::int32_t>(text.size()));
      ASSERT_TRUE(unpacked.Ok);
      EXPECT_TRUE(unpacked.Bytes == text);
      // zlib and bzip2 need no expected size.
      if (algorithm != acaPPM) {
        EXPECT_TRUE(Decompress(algorithm, packed.Bytes, 0).Bytes == text);
      }
    }
}

// zlib is driven with its defaults, so the output is what its own one-call routine
// makes at the same level.
TEST(CompressBuffer, ZLibOutputIsZlibsOwnAtTheSameLevel) {
  const std::string zeros(1000, '\0');
  for (int level : {1, 6, 9}) {
    const TOutcome packed = Compress(acaZLIB, level, zeros);
    ASSERT_TRUE(packed.Ok);
    std::string expected(compressBound(zeros.size()), '\0');
    uLongf size = expected.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(expected.data()), &size,
                        reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(), level),
              Z_OK);
    expected.resize(size);
    EXPECT_EQ(packed.Bytes, expected) << "level " << level;
  }
}

TEST(CompressBuffer, OutputRoomAndGrowthSteps) {
  EXPECT_EQ(TCompressionOutput::CompressionCapacity(1000), 1280);  // 1112 raised to 1280
  EXPECT_EQ(TCompressionOutput::CompressionCapacity(1153), 1280);  // exactly 1280 stays
  EXPECT_EQ(TCompressionOutput::CompressionCapacity(1), 256);
  EXPECT_EQ(TCompressionOutput::DecompressionStep(1), 256);
  EXPECT_EQ(TCompressionOutput::DecompressionStep(256), 256);
  EXPECT_EQ(TCompressionOutput::DecompressionStep(257), 512);

  const struct {
    std::int32_t expected;
    std::int64_t zlib;
    std::int64_t bzip2;
  } firsts[] = {
      {5000, 5000, 5000},   {10000, 10000, 10000},   {10001, 512, 10001},     {50000, 512, 50000},
      {0, 512, 512},        {-7, 512, 512},          {64 << 20, 512, 64 << 20}, {INT32_MAX, 512, 512},
  };
  for (const auto& f : firsts) {
    EXPECT_EQ(ZLibFirstDecompressCapacity(300, f.expected), f.zlib) << f.expected;
    EXPECT_EQ(BZip2FirstDecompressCapacity(300, f.expected), f.bzip2) << f.expected;
  }
}

// A decompressor's buffer doubles (by at least the step) up to the expected size and
// never past it; once full, the library writes into one probe byte outside it.
TEST(CompressBuffer, DecompressionOutputDoublesUpToItsLimit) {
  THeapBuffer buffer;
  std::int32_t size = 0;
  TCompressionOutput output(buffer, size, 256, 3000);
  std::vector<std::int32_t> sizes = {size};
  for (int i = 0; i < 6; ++i) {
    output.GrowTowardLimit(300);
    sizes.push_back(size);
  }
  EXPECT_EQ(sizes, (std::vector<std::int32_t>{256, 556, 1112, 2224, 3000, 3000, 3000}));
  EXPECT_EQ(output.Room(2999), 1u);
  EXPECT_EQ(output.Next(2999), buffer.Data() + 2999);
  EXPECT_EQ(output.Room(3000), 1u);  // the probe
  EXPECT_TRUE(output.Next(3000) < buffer.Data() || output.Next(3000) >= buffer.Data() + 3000);
  EXPECT_FALSE(output.Passed(3000));
  EXPECT_TRUE(output.Passed(3001));

  // A first capacity above the limit is cut to it; without an expected size the
  // limit is the largest buffer.
  TCompressionOutput cut(buffer, size, 20224, TCompressionOutput::Limit(20000));
  EXPECT_EQ(size, 20000);
  EXPECT_EQ(TCompressionOutput::Limit(0), INT32_MAX);
  EXPECT_EQ(TCompressionOutput::Limit(-5), INT32_MAX);
}

// bzip2 checks a block's CRC only after producing the whole block: the damaged 40 MB
// block fails once its output passes the expected size, and also, after 40 MB, when
// the size is unknown (the buffer grows by doubling, not by a step of 256 bytes).
TEST(DecompressBuffer, AnExpandingDamagedBZip2BlockFails) {
  const std::string& block = test::ExpandingBZip2Block();
  ASSERT_LT(block.size(), 100u);
  for (std::int32_t expected : {1, 4096, 1 << 20, 0})
    EXPECT_FALSE(Decompress(acaBZIP, block, expected).Ok) << "expected " << expected;
}

// Streams that decode to more than the expected size fail, sound ones at any expected
// size from one byte short of their output down; the exact size still succeeds.
// Damaged ones (cut, or a byte flipped near the end) fail where their sound part
// alone passes the expected size, before the decoder could meet the damage.
TEST(DecompressBuffer, OutputPastTheExpectedSizeFails) {
  const std::string text = RecipeText(100000, 3), zeros(1 << 20, '\0');
  for (TQDBCompressionAlgorithm algorithm : {acaZLIB, acaBZIP, acaPPM}) {
    SCOPED_TRACE(CompressionAlgorithmNames[algorithm]);
    for (const std::string* input : {&text, &zeros}) {
      const auto size = static_cast<std::int32_t>(input->size());
      const std::string packed = Compress(algorithm, 9, *input).Bytes;
      std::string flipped = packed;
      flipped[flipped.size() - 5] ^= 0x10;
      const struct {
        const char* name;
        std::string bytes;
        std::vector<std::int32_t> expected;
      } streams[] = {
          {"sound", packed, {size - 1, size / 2, 4096, 1}},
          {"cut", packed.substr(0, packed.size() * 3 / 4), {size / 4, 4096, 1}},
          {"flipped", flipped, {size / 4, 4096, 1}},
      };
      for (const auto& stream : streams)
        for (std::int32_t expected : stream.expected) {
          SCOPED_TRACE(testing::Message() << stream.name << ", " << size << " bytes expected as " << expected);
          EXPECT_FALSE(Decompress(algorithm, stream.bytes, expected).Ok);
        }
      const TOutcome exact = Decompress(algorithm, packed, size);
      ASSERT_TRUE(exact.Ok);
      EXPECT_TRUE(exact.Bytes == *input);
    }
  }
}

TEST(CompressionAlgorithmByName, IgnoresTheCaseOfAsciiLettersOnly) {
  const std::pair<const char*, TQDBCompressionAlgorithm> names[] = {
      {"zlib", acaZLIB}, {"Ppm", acaPPM}, {"BZIP", acaBZIP}, {"none", acaNone}, {"", acaNone},
      {"LZMA", acaNone}, {"zlib ", acaNone}, {"PPMD", acaNone},
  };
  for (auto [name, algorithm] : names) EXPECT_EQ(CompressionAlgorithmByName(name), algorithm) << '"' << name << '"';
}

// Damaged data of every kind fails, whether the size is known or not, and every case
// ends (a stream cut short once made the bzip2 routine grow its buffer forever).
TEST(DecompressBuffer, TruncatedAndGarbageInputsFail) {
  const std::string text = RecipeText(20000);
  std::mt19937 random(7);
  std::string noise(3000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  for (TQDBCompressionAlgorithm algorithm : {acaZLIB, acaBZIP}) {
    SCOPED_TRACE(CompressionAlgorithmNames[algorithm]);
    const std::string packed = Compress(algorithm, 9, text).Bytes;
    std::vector<std::string> damaged = {noise, std::string(500, '\0'), packed.substr(0, 4) + noise};
    for (std::size_t cut : {std::size_t(1), std::size_t(2), std::size_t(10), packed.size() / 2, packed.size() - 1})
      damaged.push_back(packed.substr(0, cut));
    for (const std::string& input : damaged)
      for (std::int32_t expected : {std::int32_t(text.size()), 0, -1, INT32_MAX})
        EXPECT_FALSE(Decompress(algorithm, input, expected).Ok) << input.size() << " bytes, expected " << expected;
  }
}

// Damaged data decodes to something or fails, but never crashes, hangs or writes
// past the expected size (the sanitizers watch the buffers; PPM's output buffer is
// exactly the expected size). QDB_MUTATIONS sets the number of mutations per
// algorithm, for example 10000 for a long run.
TEST(DecompressBuffer, MutatedDataNeverCrashesNorOverflows) {
  const char* count = std::getenv("QDB_MUTATIONS");
  const int mutations = count ? std::atoi(count) : 1000;
  const std::string text = RecipeText(3000, 9);
  const auto expected = static_cast<std::int32_t>(text.size());
  // PPM has no check of its own and meets every damage in its model; the libraries'
  // streams are checked, and their share is smaller.
  const std::pair<TQDBCompressionAlgorithm, int> runs[] = {{acaPPM, mutations}, {acaZLIB, mutations / 5}, {acaBZIP, mutations / 5}};
  for (auto [algorithm, count] : runs) {
    SCOPED_TRACE(CompressionAlgorithmNames[algorithm]);
    const std::string packed = Compress(algorithm, 2, text).Bytes;
    std::mt19937 random(42);
    int failed = 0;
    for (int i = 0; i < count; ++i) {
      std::string damaged = packed;
      switch (random() % 4) {
        case 0:  // a flipped bit
          damaged[random() % damaged.size()] ^= static_cast<char>(1 << random() % 8);
          break;
        case 1:  // a run of random bytes
          for (std::size_t at = random() % damaged.size(), n = 1 + random() % 8; n > 0 && at < damaged.size(); --n, ++at)
            damaged[at] = static_cast<char>(random());
          break;
        case 2:  // cut short
          damaged.resize(random() % damaged.size());
          break;
        default:  // a byte inserted
          damaged.insert(damaged.begin() + random() % damaged.size(), static_cast<char>(random()));
      }
      const TOutcome outcome = Decompress(algorithm, damaged, expected);
      if (algorithm == acaPPM) {
        EXPECT_LE(outcome.Bytes.size(), text.size());
      }
      failed += !outcome.Ok;
    }
    EXPECT_GT(failed, count / 2);
  }
}

// The real tools, in both directions.
class CompressionToolsTest : public ::testing::Test {
protected:
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.File(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream file(dir.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
  std::string Python(const std::string& program) {
    return "python3 -c \"import sys, zlib; " + program + "\" " + dir.Path();
  }

  TempDir dir;
  const std::string text = RecipeText(200000);
};

TEST_F(CompressionToolsTest, PythonInflatesWhatZLibMakes) {
  for (int mode : {0, 1, 6, 9}) {
    WriteFile("packed", Compress(acaZLIB, mode, text).Bytes);
    Run(Python("d = sys.argv[1]; open(d + '/out', 'wb').write(zlib.decompress(open(d + '/packed', 'rb').read()))"));
    EXPECT_TRUE(ReadFile("out") == text) << "mode " << mode;
  }
}

TEST_F(CompressionToolsTest, ZLibInflatesWhatPythonMakes) {
  WriteFile("in", text);
  for (int level : {1, 9}) {
    Run(Python("d = sys.argv[1]; open(d + '/packed', 'wb').write(zlib.compress(open(d + '/in', 'rb').read(), " +
               std::to_string(level) + "))"));
    EXPECT_TRUE(Decompress(acaZLIB, ReadFile("packed"), 0).Bytes == text) << "level " << level;
  }
}

TEST_F(CompressionToolsTest, Bzip2ToolDecompressesWhatBZipMakes) {
  for (int mode : {1, 5, 9}) {
    WriteFile("packed.bz2", Compress(acaBZIP, mode, text).Bytes);
    Run("bzip2 -dc " + dir.File("packed.bz2") + " > " + dir.File("out"));
    EXPECT_TRUE(ReadFile("out") == text) << "mode " << mode;
  }
}

TEST_F(CompressionToolsTest, BZipDecompressesWhatTheBzip2ToolMakes) {
  WriteFile("in", text);
  for (int level : {1, 9}) {
    Run("bzip2 -c -" + std::to_string(level) + " " + dir.File("in") + " > " + dir.File("packed.bz2"));
    EXPECT_TRUE(Decompress(acaBZIP, ReadFile("packed.bz2"), 0).Bytes == text) << "level " << level;
  }
}

}  // namespace
}  // namespace qdb
