// The originals that failed commits left to undo: each byte shows the first original
// taken for it until a returned commit forgets it, whatever the order and overlaps of
// the journals' images and of the forgotten ranges; the header's image is never shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "engine/storage/disk/QDBUnsettledOriginals.h"

namespace qdb::test {
namespace {

constexpr std::int64_t kFileSize = 200;
constexpr std::int64_t kHeaderOffset = 0;
constexpr std::uint32_t kHeaderSize = 16;

// A journal of images at the offsets given, their bytes Mark + offset in the file.
TQDBRollbackJournal::TContent JournalOf(const std::vector<std::pair<std::int64_t, std::uint32_t>>& Images,
                                        std::uint8_t Mark) {
  TQDBRollbackJournal::TContent journal;
  journal.HeaderOffset = kHeaderOffset;
  for (const auto& [offset, length] : Images) {
    journal.Images.push_back({offset, journal.Stored.size(), length});
    for (std::uint32_t i = 0; i < length; ++i) journal.Stored.push_back(std::uint8_t(Mark + offset + i));
  }
  return journal;
}

TEST(UnsettledOriginalsTest, ShowsTheFirstOriginalOfEachByteUntilItIsForgotten) {
  std::mt19937 random(68);
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(run);
    TQDBUnsettledOriginals originals;
    std::vector<std::optional<std::uint8_t>> model(kFileSize);
    for (int step = 0; step < 12; ++step) {
      const std::int64_t start = std::int64_t(random() % kFileSize);
      const std::int64_t end = std::min<std::int64_t>(kFileSize, start + 1 + std::int64_t(random() % 40));
      if (random() % 3 == 0) {
        originals.Forget(start, end);
        for (std::int64_t at = start; at < end; ++at) model[std::size_t(at)].reset();
        continue;
      }
      const auto mark = std::uint8_t(random());
      // The header's image, which leads some journals, is left out.
      std::vector<std::pair<std::int64_t, std::uint32_t>> images;
      if (random() % 2 == 0) images.emplace_back(kHeaderOffset, kHeaderSize);
      images.emplace_back(std::max(start, std::int64_t(kHeaderSize)),
                          std::uint32_t(end - std::max(start, std::int64_t(kHeaderSize))));
      if (images.back().second == 0 || images.back().first >= end) images.pop_back();
      originals.Add(JournalOf(images, mark));
      for (std::int64_t at = std::max(start, std::int64_t(kHeaderSize)); at < end; ++at)
        if (!model[std::size_t(at)]) model[std::size_t(at)] = std::uint8_t(mark + at);
    }
    std::vector<std::uint8_t> shown(kFileSize, 0xEE);
    originals.ShowIn(0, shown.data(), kFileSize);
    for (std::int64_t at = 0; at < kFileSize; ++at)
      ASSERT_EQ(shown[std::size_t(at)], model[std::size_t(at)].value_or(0xEE)) << "byte " << at;
    for (int ask = 0; ask < 20; ++ask) {
      const std::int64_t start = std::int64_t(random() % kFileSize);
      const std::int64_t end = std::min<std::int64_t>(kFileSize, start + 1 + std::int64_t(random() % 30));
      bool whole = true;
      for (std::int64_t at = start; at < end; ++at) whole = whole && model[std::size_t(at)].has_value();
      ASSERT_EQ(originals.Covers(start, end), whole) << start << "-" << end;
    }
    EXPECT_EQ(originals.Empty(),
              std::none_of(model.begin(), model.end(), [](const auto& Byte) { return Byte.has_value(); }));
  }
}

}  // namespace
}  // namespace qdb::test
