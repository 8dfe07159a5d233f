#include "platform/os/HugePageBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/HugePageAllocator.h"

namespace plat {
namespace {

constexpr std::size_t kMB = std::size_t(1) << 20;

TEST(HugePageBlocks, ABlockGivenBackServesTheNextRequestItHolds) {
  HugePageBlocks blocks;
  std::byte* large = blocks.Take(6 * kMB);
  std::byte* small = blocks.Take(kMB);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  large[6 * kMB - 1] = std::byte{7};
  blocks.Give(large);
  blocks.Give(small);
  EXPECT_EQ(blocks.KeptBytes(), 8 * kMB);
  // The smallest kept block that holds the request, its pages as they were left.
  EXPECT_EQ(blocks.Take(2 * kMB), small);
  std::byte* again = blocks.Take(3 * kMB);
  EXPECT_EQ(again, large);
  EXPECT_EQ(again[6 * kMB - 1], std::byte{7});
  // Nothing kept holds this one: it is mapped anew.
  std::byte* fresh = blocks.Take(7 * kMB);
  EXPECT_NE(fresh, large);
  EXPECT_EQ(blocks.KeptBytes(), 0u);
  for (std::byte* block : {small, again, fresh}) blocks.Give(block);
}

TEST(HugePageBlocks, BlocksBeyondTheLimitAreUnmappedWhenGivenBack) {
  HugePageBlocks blocks(4 * kMB);
  std::vector<std::byte*> taken;
  for (int i = 0; i < 3; ++i) taken.push_back(blocks.Take(2 * kMB));
  for (std::byte* block : taken) blocks.Give(block);
  EXPECT_EQ(blocks.KeptBytes(), 4 * kMB);
  std::byte* big = blocks.Take(5 * kMB);
  blocks.Give(big);
  EXPECT_EQ(blocks.KeptBytes(), 4 * kMB);
  // A pointer that is not one of its blocks changes nothing.
  std::byte other[16];
  blocks.Give(other);
  EXPECT_EQ(blocks.KeptBytes(), 4 * kMB);
}

// Arrays across the size from which blocks are used keep their elements while they
// grow and after they are copied; a block used before serves the next large array.
TEST(HugePageAllocator, ArraysKeepTheirElementsAcrossTheBlockSize) {
  using TArray = std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>>;
  const std::size_t blockElements = HugePageAllocator<std::uint64_t>::kBlockMinBytes / sizeof(std::uint64_t);
  for (const std::size_t count : {std::size_t(10), blockElements - 1, blockElements, 3 * kMB / 8}) {
    SCOPED_TRACE(count);
    TArray numbers;
    for (std::size_t i = 0; i < count; ++i) numbers.push_back(i * 7);
    const TArray copy = numbers;
    numbers.resize(count + 5);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(copy[i], i * 7);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), numbers.begin()));
  }
  std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>> text;
  for (int i = 0; i < 100000; ++i) text += "abc";
  EXPECT_EQ(text.size(), 300000u);
  EXPECT_EQ(text.substr(299997), "abc");
}

}  // namespace
}  // namespace plat
