#include "engine/foundation/streams/QDBCRC32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace qdb {
namespace {

std::uint32_t Crc(const std::string& text, std::uint32_t start = 0) {
  return CalcCRC32(start, text.data(), static_cast<std::int32_t>(text.size()));
}

TEST(CalcCRC32, KnownVectors) {
  EXPECT_EQ(Crc("123456789"), 0x2DFD2D88u);
  EXPECT_EQ(Crc("abc"), 0xCA6598D0u);
  EXPECT_EQ(Crc(std::string(1, '\0')), 0u);  // a zero register stays zero over zero bytes
  EXPECT_EQ(Crc(std::string(1, '\x01')), 0x77073096u);  // the table's entry 1
  EXPECT_EQ(CalcCRC32(0x12345678, nullptr, 10), 0x12345678u);
  EXPECT_EQ(CalcCRC32(0x12345678, "abc", 0), 0x12345678u);
  EXPECT_EQ(CalcCRC32(0x12345678, "abc", -1), 0x12345678u);
}

// The engine's CRC is zlib's without the inversions at both ends.
TEST(CalcCRC32, AgreesWithZlibOnRandomBuffersAndStartValues) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 200; ++round) {
    std::vector<unsigned char> buffer(random() % 5000 + 1);
    for (unsigned char& b : buffer) b = static_cast<unsigned char>(random());
    const std::uint32_t start = random();
    const auto size = static_cast<std::int32_t>(buffer.size());
    const auto expected = static_cast<std::uint32_t>(~crc32(~start, buffer.data(), buffer.size()));
    ASSERT_EQ(CalcCRC32(start, buffer.data(), size), expected) << "round " << round;
    // Chained over two parts it gives the CRC of the whole.
    const std::int32_t half = size / 2;
    ASSERT_EQ(CalcCRC32(CalcCRC32(start, buffer.data(), half), buffer.data() + half, size - half), expected);
  }
}

}  // namespace
}  // namespace qdb
