#include "platform/text/CollationByteWeights.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/text/CodePage.h"
#include "platform/text/PinnedCollation.h"

namespace plat {
namespace {

using CollationPtr = std::unique_ptr<UCollator, decltype(&ucol_close)>;

CollationPtr CaseSensitiveCollation() { return CollationPtr(OpenPinnedCollation(UCOL_TERTIARY), ucol_close); }

void ExpectSameWeights(const CollationByteWeights& Given, const CollationByteWeights& Read) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(Given.LonePrimary[b], Read.LonePrimary[b]) << "byte " << b;
    EXPECT_EQ(Given.JoinsPrevious[b], Read.JoinsPrevious[b]) << "byte " << b;
  }
}

// The weights kept for Windows-1251 are, byte for byte, what this ICU reads: a wrong
// one would order an index otherwise than the collation does.
TEST(CollationByteWeights, KeptWeightsAreWhatICUReads) {
  const CollationPtr collation = CaseSensitiveCollation();
  const CodePage& page = CodePage::Cyrillic();
  if (!CollationByteWeights::AreKept(collation.get(), page))
    GTEST_SKIP() << "this ICU's collation version differs from the kept one: its weights are read";
  ExpectSameWeights(CollationByteWeights::Of(collation.get(), page), CollationByteWeights::Read(collation.get(), page));
}

// Another code page maps other characters to the bytes: its weights are its own.
TEST(CollationByteWeights, OtherCodePagesReadTheirOwn) {
  const CollationPtr collation = CaseSensitiveCollation();
  const CodePage* page = CodePage::Windows(1252);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(CollationByteWeights::AreKept(collation.get(), *page));
  const CollationByteWeights weights = CollationByteWeights::Of(collation.get(), *page);
  ExpectSameWeights(weights, CollationByteWeights::Read(collation.get(), *page));
  EXPECT_NE(weights, CollationByteWeights::Of(collation.get(), CodePage::Cyrillic()));
}

}  // namespace
}  // namespace plat
