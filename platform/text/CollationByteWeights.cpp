/*
 * Gives the collator two tables indexed by byte, so that it can often order ANSI text by a
 * look-up. Of copies the kept tables when AreKept finds the page and collation version they belong
 * to, and otherwise has Read derive both from ICU. Read first marks the characters that take part
 * in contractions, then asks ICU for the collation elements of the remaining ones.
 */
#include "platform/text/CollationByteWeights.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "platform/text/CodePage.h"
#include "platform/text/PinnedCollation.h"

namespace plat {

namespace {

// Read from ICU 72.1's root collation (its collation version below) over Windows-1251.
constexpr std::array<std::uint8_t, U_MAX_VERSION_LENGTH> kKeptVersion = {153, 120, 0, 0};
// Indexed by byte. Letters that differ only in case share a weight: 'A' (0x41) and 'a' (0x61) both
// have 0x2A00, so the table cannot order them and ICU must. This table, the joining bytes below
// and the version above form one set and must be replaced together.
constexpr std::array<std::uint16_t, 256> kKeptLonePrimary = {
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0304, 0x0306, 0x0308, 0x030A, 0x030C, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0400, 0x075A, 0x097C, 0x0AAA, 0x0D90, 0x0AAC, 0x0AA4, 0x096E,
    0x0992, 0x0994, 0x0A94, 0x0C7A, 0x0600, 0x050E, 0x0800, 0x0A9E,
    0x1300, 0x1500, 0x1700, 0x1900, 0x0000, 0x1D00, 0x1F00, 0x2100,
    0x2300, 0x2500, 0x0736, 0x072A, 0x0C82, 0x0C84, 0x0C86, 0x0764,
    0x0A92, 0x2A00, 0x2C00, 0x2E00, 0x3000, 0x3200, 0x3400, 0x3600,
    0x3800, 0x3A00, 0x3C00, 0x3E00, 0x0000, 0x4200, 0x4400, 0x4600,
    0x4800, 0x4A00, 0x4C00, 0x4E00, 0x5000, 0x5200, 0x5400, 0x5600,
    0x5800, 0x5A00, 0x5C00, 0x0996, 0x0AA0, 0x0998, 0x0C0A, 0x050A,
    0x0C04, 0x2A00, 0x2C00, 0x2E00, 0x3000, 0x3200, 0x3400, 0x3600,
    0x3800, 0x3A00, 0x3C00, 0x3E00, 0x0000, 0x4200, 0x4400, 0x4600,
    0x4800, 0x4A00, 0x4C00, 0x4E00, 0x5000, 0x5200, 0x5400, 0x5600,
    0x5800, 0x5A00, 0x5C00, 0x099A, 0x0C8A, 0x099C, 0x0C8E, 0x0000,
    0x6120, 0x0000, 0x0974, 0x0000, 0x0982, 0x0000, 0x0AB8, 0x0ABA,
    0x0000, 0x0AB0, 0x616A, 0x0978, 0x6186, 0x0000, 0x61AA, 0x61D8,
    0x6120, 0x0970, 0x0972, 0x0000, 0x0980, 0x0AC4, 0x0518, 0x051A,
    0x0000, 0x0000, 0x616A, 0x097A, 0x6186, 0x0000, 0x61AA, 0x61D8,
    0x0000, 0x0000, 0x0000, 0x6150, 0x0D8C, 0x6110, 0x0C8C, 0x0A86,
    0x0000, 0x0C5C, 0x612A, 0x098E, 0x0C88, 0x0000, 0x0C60, 0x0000,
    0x0C53, 0x0C7C, 0x614A, 0x614A, 0x6110, 0x602A, 0x0A8A, 0x0000,
    0x0000, 0x0000, 0x612A, 0x0990, 0x6150, 0x613A, 0x613A, 0x0000,
    0x6106, 0x610C, 0x610E, 0x6110, 0x611A, 0x6128, 0x612C, 0x6132,
    0x0000, 0x614E, 0x6154, 0x6162, 0x6172, 0x6178, 0x618A, 0x618E,
    0x6196, 0x619C, 0x61A2, 0x61AC, 0x61B4, 0x61B6, 0x61C0, 0x61C8,
    0x61DA, 0x61DE, 0x61E2, 0x61E6, 0x61E8, 0x61EE, 0x61F0, 0x0000,
    0x6106, 0x610C, 0x610E, 0x6110, 0x611A, 0x6128, 0x612C, 0x6132,
    0x0000, 0x614E, 0x6154, 0x6162, 0x6172, 0x6178, 0x618A, 0x618E,
    0x6196, 0x619C, 0x61A2, 0x61AC, 0x61B4, 0x61B6, 0x61C0, 0x61C8,
    0x61DA, 0x61DE, 0x61E2, 0x61E6, 0x61E8, 0x61EE, 0x61F0, 0x61F4,
};
// The bytes whose JoinsPrevious is true. Each has 0 in the table above, because Read gives no
// weight to a byte that may join the one before it.
constexpr unsigned char kKeptJoiningBytes[] = {0x34, 0x4C, 0x88, 0x93, 0xA0, 0xB7, 0xDF};

}  // namespace

CollationByteWeights CollationByteWeights::Of(const UCollator* Collation, const CodePage& Page) {
  if (!AreKept(Collation, Page)) return Read(Collation, Page);
  CollationByteWeights weights;
  weights.LonePrimary = kKeptLonePrimary;
  for (const unsigned char byte : kKeptJoiningBytes) weights.JoinsPrevious[byte] = true;
  return weights;
}

// The page is compared by address, so a CodePage object other than Cyrillic() goes to Read. All
// four version bytes must match. The collator's attributes are not looked at, which is why the
// caller has to pass the pinned collation.
bool CollationByteWeights::AreKept(const UCollator* Collation, const CodePage& Page) {
  UVersionInfo version;
  ucol_getVersion(Collation, version);
  return &Page == &CodePage::Cyrillic() && std::equal(std::begin(version), std::end(version), kKeptVersion.begin());
}

CollationByteWeights CollationByteWeights::Read(const UCollator* Collation, const CodePage& Page) {
  CollationByteWeights weights;
  UErrorCode status = U_ZERO_ERROR;
  USet* contractions = uset_openEmpty();
  // Passing true adds the contractions that ICU holds as prefix rules; without them a character in
  // one could get a weight of its own.
  ucol_getContractionsAndExpansions(Collation, contractions, nullptr, true, &status);
  if (U_FAILURE(status)) CollationUnavailable(status);
  std::array<bool, 256> inContraction{};
  for (int32_t item = 0; item < uset_getItemCount(contractions); ++item) {
    UChar32 first = 0, last = 0;
    std::array<UChar, 64> text{};
    const int32_t length = uset_getItem(contractions, item, &first, &last, text.data(), text.size(), &status);
    if (U_FAILURE(status)) CollationUnavailable(status);
    for (int b = 0; b < 256; ++b) {
      const char16_t c = Page.ToWide(static_cast<unsigned char>(b));
      const auto begin = text.begin(), end = text.begin() + std::max(length, 0);
      // An item that is a range of characters has length 0 and marks nothing here. In a string of
      // two characters both are in the contraction, but only the second joins the previous one.
      if (std::find(begin, end, c) != end) inContraction[b] = true;
      if (length > 1 && std::find(begin + 1, end, c) != end) weights.JoinsPrevious[b] = true;
    }
  }
  uset_close(contractions);
  for (int b = 0; b < 256; ++b) {
    const UChar c = Page.ToWide(static_cast<unsigned char>(b));
    if (U16_IS_SURROGATE(c) || u_getCombiningClass(c) != 0) weights.JoinsPrevious[b] = true;
    if (inContraction[b] || weights.JoinsPrevious[b]) continue;
    UCollationElements* elements = ucol_openElements(Collation, &c, 1, &status);
    if (U_FAILURE(status)) CollationUnavailable(status);
    // One element followed by the end means a single weight. ICU calls do nothing once status
    // holds a failure, so the one check below covers both ucol_next calls.
    const int32_t element = ucol_next(elements, &status);
    const bool alone = element != UCOL_NULLORDER && ucol_next(elements, &status) == UCOL_NULLORDER;
    ucol_closeElements(elements);
    if (U_FAILURE(status)) CollationUnavailable(status);
    if (alone) weights.LonePrimary[b] = static_cast<std::uint16_t>(ucol_primaryOrder(element));
  }
  return weights;
}

}  // namespace plat
