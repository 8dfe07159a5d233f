// The ranges a commit's journal has covered: each part of the file is answered once,
// whatever the order and the overlaps of the ranges asked for.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/storage/disk/QDBCoveredRanges.h"

namespace qdb::test {
namespace {

using TRange = TQDBCoveredRanges::TRange;

TEST(CoveredRangesTest, AnswersOnlyWhatNoEarlierRangeCovered) {
  const struct {
    const char* Name;
    std::vector<TRange> Before;
    TRange Asked;
    std::vector<TRange> Gaps;
  } cases[] = {
      {"nothing covered", {}, {10, 20}, {{10, 20}}},
      {"an empty range", {}, {10, 10}, {}},
      {"inside one covered range", {{0, 100}}, {10, 20}, {}},
      {"the same range again", {{10, 20}}, {10, 20}, {}},
      {"touching on both sides", {{0, 10}, {20, 30}}, {10, 20}, {{10, 20}}},
      {"holes between covered pieces", {{12, 14}, {16, 18}}, {10, 20}, {{10, 12}, {14, 16}, {18, 20}}},
      {"overlapping the start and the end", {{5, 12}, {18, 25}}, {10, 20}, {{12, 18}}},
      {"pieces covered out of order", {{16, 18}, {12, 14}}, {11, 17}, {{11, 12}, {14, 16}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TQDBCoveredRanges covered;
    for (const TRange& range : c.Before) covered.Cover(range.first, range.second);
    EXPECT_EQ(covered.Cover(c.Asked.first, c.Asked.second), c.Gaps);
    EXPECT_TRUE(covered.Cover(c.Asked.first, c.Asked.second).empty());
  }
}

// Many small ranges in no order, as the state words of the pages a commit gives back,
// with whole pages over some of them: checked against a map of every byte, past the
// sizes at which the newest ranges are merged into the others.
TEST(CoveredRangesTest, ManyRangesInAnyOrderMatchAByteMap) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    constexpr std::int64_t kBytes = 64 * 512;
    std::vector<bool> byteCovered(kBytes);
    TQDBCoveredRanges covered;
    for (int i = 0; i < 4000; ++i) {
      std::int64_t start = std::int64_t(random() % kBytes);
      std::int64_t end = start + 4;
      if (random() % 10 == 0) {
        start = start / 512 * 512;
        end = start + 512;
      } else if (random() % 10 == 0) {
        end = start + std::int64_t(random() % 2000);
      }
      end = std::min(end, kBytes);
      std::vector<TRange> expected;
      for (std::int64_t at = start; at < end; ++at) {
        if (byteCovered[std::size_t(at)]) continue;
        byteCovered[std::size_t(at)] = true;
        if (!expected.empty() && expected.back().second == at)
          ++expected.back().second;
        else
          expected.emplace_back(at, at + 1);
      }
      ASSERT_EQ(covered.Cover(start, end), expected) << "range " << i << ": " << start << ".." << end;
    }
  }
}

}  // namespace
}  // namespace qdb::test
