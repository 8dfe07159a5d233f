/*
 * Checks the byte-order, rotation, comparison and XOR helpers on small fixed values, including
 * calls whose output overwrites their input.
 */
#include "engine/foundation/formats/ByteHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace qdb {
namespace {

TEST(ByteHelpers, SwapsWordsAlsoInPlaceAndUnaligned) {
  EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);

  std::uint8_t buffer[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Source and destination are the same odd offset, and the 12 bytes end at the buffer's end;
  // buffer[0] must stay 0.
  ByteSwap32Array(buffer + 1, buffer + 1, 3);
  const std::uint8_t swapped[13] = {0, 4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9};
  EXPECT_EQ(std::memcmp(buffer, swapped, sizeof buffer), 0);

  std::uint32_t dest[2] = {};
  const std::uint32_t source[2] = {0xAABBCCDDu, 0x01020304u};
  ByteSwap32Array(source, dest, 2);
  EXPECT_EQ(dest[0], 0xDDCCBBAAu);
  EXPECT_EQ(dest[1], 0x04030201u);
}

TEST(ByteHelpers, RotatesModulo32) {
  EXPECT_EQ(RotateLeft32(0x80000001u, 1), 0x00000003u);
  EXPECT_EQ(RotateRight32(0x80000001u, 1), 0xC0000000u);
  // 36 is 4 modulo 32.
  EXPECT_EQ(RotateLeft32(0x12345678u, 36), RotateLeft32(0x12345678u, 4));
  EXPECT_EQ(RotateLeft32(0x12345678u, 0), 0x12345678u);
}

TEST(ByteHelpers, CompareGivesTheUnsignedDifferenceOfTheFirstDifferingBytes) {
  const std::uint8_t a[] = {1, 2, 0x10, 9};
  const std::uint8_t b[] = {1, 2, 0xFF, 0};
  // Gives -239. Read as signed bytes, 0xFF would be -1 and the order of the two would turn round.
  EXPECT_EQ(CompareBytes(a, b, 4), 0x10 - 0xFF);
  EXPECT_EQ(CompareBytes(b, a, 4), 0xFF - 0x10);
  EXPECT_EQ(CompareBytes(a, b, 2), 0);
  EXPECT_EQ(CompareBytes(a, b, 0), 0);
}

TEST(ByteHelpers, XorWritesIntoEitherInput) {
  std::uint8_t i1[7] = {1, 2, 3, 4, 5, 6, 7};
  const std::uint8_t i2[7] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF};
  const std::uint8_t expected[7] = {0xFE, 2, 0xFC, 4, 0xFA, 6, 0xF8};
  std::uint8_t dest[7];
  XorBlocks(i1, i2, 7, dest);
  EXPECT_EQ(std::memcmp(dest, expected, 7), 0);
  // The first call wrote to dest, so i1 still holds its original bytes here. A length of 7 is no
  // multiple of a word.
  XorBlocks(i1, i2, 7, i1);
  EXPECT_EQ(std::memcmp(i1, expected, 7), 0);
}

}  // namespace
}  // namespace qdb
