#include "engine/foundation/compression/PPMCoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/compression/PPMModel.h"
#include "engine/foundation/compression/QDBCompression.h"
#include "engine/foundation/streams/QDBCRC32.h"
#include "tests/engine/foundation/compression/PPMGoldenInputs.h"
#include "tests/support/RecipeText.h"

namespace qdb {
namespace {

using test::RecipeText;

// The room that CompressBuffer gives the encoder.
std::int32_t EncoderCapacity(std::size_t InSize) { return static_cast<std::int32_t>(InSize + InSize / 20 + 50); }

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

std::string GoldenFile(const std::string& name) {
  std::ifstream file(std::string(QDB_TESTS_DIR "/engine/foundation/compression/data/ppm-golden/") + name, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << name;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// PPMCompress itself, with the parameters of a mode; "<failed>" for a result of 0.
std::string PPMCompressAt(const TPPMParameters& parameters, const std::string& in) {
  std::string out(EncoderCapacity(in.size()), '\0');
  const std::int32_t size =
      PPMCompress(in.data(), static_cast<std::int32_t>(in.size()), out.data(), static_cast<std::int32_t>(out.size()), parameters);
  return size > 0 ? out.substr(0, size) : "<failed>";
}

TPPMParameters ModeParameters(int mode) {
  TPPMParameters parameters{};
  EXPECT_TRUE(PPMParametersForMode(mode, parameters));
  return parameters;
}

// How often the model starts again while it codes the input with these parameters.
std::int64_t RestartsWhileCoding(const std::string& input, const TPPMParameters& parameters) {
  TPPMSubAllocator memory;
  EXPECT_TRUE(memory.Start(static_cast<std::uint32_t>(parameters.MemoryMB) << 20));
  TPPMModel model(memory);
  model.Start(parameters.MaxOrder);
  std::vector<std::uint8_t> out(EncoderCapacity(input.size()));
  TPPMRangeEncoder coder(out.data(), static_cast<std::int32_t>(out.size()));
  for (char c : input) EXPECT_TRUE(model.EncodeSymbol(coder, static_cast<std::uint8_t>(c)));
  return model.RestartCount();
}

// The first symbol that a fresh model decodes from a coded buffer.
int FirstDecodedSymbol(const std::string& packed, const TPPMParameters& parameters) {
  TPPMSubAllocator memory;
  EXPECT_TRUE(memory.Start(static_cast<std::uint32_t>(parameters.MemoryMB) << 20));
  TPPMModel model(memory);
  model.Start(parameters.MaxOrder);
  const std::string coded = packed.substr(4);
  TPPMRangeDecoder coder(reinterpret_cast<const std::uint8_t*>(coded.data()), static_cast<std::int32_t>(coded.size()));
  return model.DecodeSymbol(coder);
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

struct TGoldenInput {
  const char* Name;
  std::string (*Make)();
};

const TGoldenInput kGoldenInputs[] = {
    {"empty.bin", [] { return std::string(); }},
    {"byte-41.bin", [] { return std::string("A"); }},
    {"byte-ff.bin", [] { return std::string("\xFF"); }},
    {"recipes-cp1251.txt", [] { return GoldenFile("recipes-cp1251.txt"); }},
    {"records.bin", test::GoldenRecords},
    {"restart.bin", test::GoldenRestartMaterial},
};

// Streams of other PPMd variant G coders: each input codes at each mode to exactly
// the stored bytes, and the stored bytes decode back to the input.
class PPMGoldenVectors : public testing::TestWithParam<TGoldenInput> {};

TEST_P(PPMGoldenVectors, CodeToTheStoredBytesAtEveryModeAndDecodeBack) {
  const std::string input = GetParam().Make();
  const auto size = static_cast<std::int32_t>(input.size());
  for (int mode = 1; mode <= 9; ++mode) {
    SCOPED_TRACE(testing::Message() << GetParam().Name << ", mode " << mode);
    const std::string vector = GoldenFile(std::string(GetParam().Name) + ".m" + std::to_string(mode) + ".ppm");
    ASSERT_FALSE(vector.empty());
    EXPECT_TRUE(PPMCompressAt(ModeParameters(mode), input) == vector);
    if (size > 0) {
      EXPECT_TRUE(Compress(mode, input) == vector);
      EXPECT_TRUE(Decompress(vector, size) == input);
    } else {  // an empty result is no success for DecompressBuffer: the model shows the end
      EXPECT_EQ(Decompress(vector, 1), "<failed>");
      EXPECT_EQ(FirstDecodedSymbol(vector, ModeParameters(mode)), TPPMModel::kEndSymbol);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PPMGoldenVectors, testing::ValuesIn(kGoldenInputs),
                         [](const testing::TestParamInfo<TGoldenInput>& info) {
                           std::string name = info.param.Name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The remade inputs have the sizes of the originals (the vectors check their bytes).
TEST(PPMGoldenInputs, HaveTheirSizes) {
  EXPECT_EQ(test::GoldenRecords().size(), 65536u);
  EXPECT_EQ(test::GoldenRestartMaterial().size(), 393216u);
  EXPECT_EQ(GoldenFile("recipes-cp1251.txt").size(), 20480u);
}

// restart.bin fills the model memory of modes 1 and 2 twice each; no higher mode.
TEST(PPMGoldenInputs, RestartMaterialRestartsTheModelAtModesOneAndTwo) {
  const std::string input = test::GoldenRestartMaterial();
  EXPECT_EQ(RestartsWhileCoding(input, ModeParameters(1)), 2);
  EXPECT_EQ(RestartsWhileCoding(input, ModeParameters(2)), 2);
  EXPECT_EQ(RestartsWhileCoding(input, ModeParameters(3)), 0);
}

// The text of the coder's description, interval by interval: abracadabra at mode 1,
// and the end symbol alone, whose escapes differ with the order.
TEST(PPMCoder, CodesKnownShortInputs) {
  EXPECT_EQ(PPMCompressAt(ModeParameters(1), "abracadabra"),
            std::string("\x11\x60\x00\x00\x79\x98\x02\xb5\x18\x3f\xa9\xe0\x66\xc4\x70\x00", 16));
  EXPECT_EQ(PPMCompressAt(ModeParameters(1), ""), std::string("\x11\x60\x00\x00\xff\x28\x2c\x1b\x00", 9));
  EXPECT_EQ(PPMCompressAt(ModeParameters(2), ""), std::string("\x22\x60\x00\x00\xff\x86\x07\x8d\x00", 9));
}

// 200 KB over four letters, at orders 12 and 16 with 1 MB, run the memory out at each
// place the model takes it: a pending context, a context made for a successor, a
// binary context's first symbol table and a growing symbol table. The decoder starts
// again at the same symbols.
TEST(PPMCoder, RestartsAtEveryKindOfAllocationDecodeBack) {
  std::mt19937 random(7);
  std::string input(200000, '\0');
  for (char& c : input) c = static_cast<char>('a' + random() % 4);
  for (const TPPMParameters parameters : {TPPMParameters{12, 1}, TPPMParameters{16, 1}}) {
    SCOPED_TRACE(testing::Message() << "order " << parameters.MaxOrder);
    EXPECT_GT(RestartsWhileCoding(input, parameters), 4);
    const std::string packed = PPMCompressAt(parameters, input);
    ASSERT_NE(packed, "<failed>");
    std::string out(input.size(), '\0');
    EXPECT_EQ(PPMDecompress(packed.data(), static_cast<std::int32_t>(packed.size()), out.data(),
                            static_cast<std::int32_t>(out.size())),
              static_cast<std::int32_t>(input.size()));
    EXPECT_TRUE(out == input);
  }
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
  const std::uint32_t crcs[10] = {0,          0x3A3E8D41, 0x06020F43, 0xDC37B830, 0x3EA5DAA9,
                                  0x25BD20C5, 0xC230F4EA, 0x0FCF341E, 0x0B51661A, 0x28B009E5};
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
      {"order 1", std::string("\x10\x60\x00\x00", 4) + packed.substr(4)},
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
