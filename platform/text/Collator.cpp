/*
 * Orders text with three ICU collators that are opened together and differ only in strength. Wide
 * text goes to ICU as it is; ANSI text is first tried against the byte weights, and only the part
 * that they cannot decide is widened through WideCopy and given to ICU. Sort keys are made by the
 * same collators as the comparisons, so the two agree. The collators and the weights are set up in
 * the constructor and only read afterwards.
 */
#include "platform/text/Collator.h"

#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/text/CodePage.h"
#include "platform/text/PinnedCollation.h"

namespace plat {

namespace {

int Order(UCollationResult result) { return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0; }

// ANSI text as UTF-16: on the stack for short texts, on the heap beyond.
class WideCopy {
public:
  // Each byte gives exactly one UTF-16 unit, so the ANSI length is also the wide length. A text of
  // 256 bytes still fits the inline array; one of 257 goes to the heap.
  WideCopy(std::string_view ansi, const CodePage& codePage) : FLength(ansi.size()) {
    char16_t* target = FInline.data();
    if (ansi.size() > FInline.size()) {
      FHeap.resize(ansi.size());
      target = FHeap.data();
    }
    for (size_t i = 0; i < ansi.size(); ++i) target[i] = codePage.ToWide(static_cast<unsigned char>(ansi[i]));
  }

  // The size test must stay the same as in the constructor, or this would point at the buffer that
  // was not filled. The pointer is good only while the WideCopy lives.
  const UChar* Data() const { return FLength > FInline.size() ? FHeap.data() : FInline.data(); }
  int32_t Length() const { return static_cast<int32_t>(FLength); }

private:
  size_t FLength;
  std::array<char16_t, 256> FInline;
  std::u16string FHeap;
};

}  // namespace

// The first call fixes the engine code page through CodePage::Engine, so a call to SelectEngine
// has to come before it.
const Collator& Collator::Instance() {
  static const Collator collator(CodePage::Engine());
  return collator;
}

// FByteWeights is read through FCaseSensitive and so must stay declared after it, since members
// are initialised in the order of their declaration. The code page is held by reference and must
// outlive the collator.
Collator::Collator(const CodePage& codePage)
    : FCodePage(codePage),
      FCaseSensitive(OpenPinnedCollation(UCOL_TERTIARY)),
      FCaseInsensitive(OpenPinnedCollation(UCOL_SECONDARY)),
      FPrimary(OpenPinnedCollation(UCOL_PRIMARY)),
      FByteWeights(CollationByteWeights::Of(FCaseSensitive, codePage)) {}

Collator::~Collator() {
  ucol_close(FPrimary);
  ucol_close(FCaseInsensitive);
  ucol_close(FCaseSensitive);
}

int Collator::Compare(std::u16string_view a, std::u16string_view b, bool CaseInsensitive) const {
  return CompareWith(For(CaseInsensitive), a, b);
}

int Collator::Compare(std::string_view a, std::string_view b, bool CaseInsensitive) const {
  return CompareWith(For(CaseInsensitive), a, b);
}

std::string Collator::SortKey(std::u16string_view text, bool CaseInsensitive) const {
  const int32_t length = static_cast<int32_t>(text.size());
  std::string key(64, '\0');
  // ucol_getSortKey returns the size that the key needs even when the buffer is too small. A key
  // of 100 bytes returns 100 on the first pass, the buffer grows from 64 to 100, and the second
  // pass fills it. The size counts the key's closing zero byte, which stays in the result.
  for (;;) {
    const int32_t size = ucol_getSortKey(For(CaseInsensitive), text.data(), length,
                                         reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (size <= static_cast<int32_t>(key.size())) {
      key.resize(static_cast<size_t>(size));
      return key;
    }
    key.resize(static_cast<size_t>(size));
  }
}

std::string Collator::SortKey(std::string_view text, bool CaseInsensitive) const {
  const WideCopy wide(text, FCodePage);
  return SortKey(std::u16string_view(wide.Data(), static_cast<size_t>(wide.Length())), CaseInsensitive);
}

void Collator::SortKeyPrefix(std::u16string_view text, bool CaseInsensitive, std::uint8_t* Prefix,
                             std::int32_t Size) const {
  // ICU makes a key part by part from the start of the text, as far as asked.
  UCharIterator iterator;
  uiter_setString(&iterator, text.data(), static_cast<int32_t>(text.size()));
  // A state of two zeros tells ICU to begin at the start of the key.
  uint32_t state[2] = {0, 0};
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = ucol_nextSortKeyPart(For(CaseInsensitive), &iterator, state, Prefix, Size, &status);
  // If ICU cannot make the part, the whole key is made and cut to Size instead.
  if (U_FAILURE(status)) {
    const std::string key = SortKey(text, CaseInsensitive);
    written = static_cast<int32_t>(std::min<size_t>(key.size(), static_cast<size_t>(Size)));
    std::copy_n(key.data(), written, Prefix);
  }
  // With a Size of 16 and 10 bytes written, the last 6 become zero, so prefixes can always be
  // compared over their full width.
  std::fill(Prefix + written, Prefix + Size, std::uint8_t{0});
}

void Collator::SortKeyPrefix(std::string_view text, bool CaseInsensitive, std::uint8_t* Prefix,
                             std::int32_t Size) const {
  const WideCopy wide(text, FCodePage);
  SortKeyPrefix(std::u16string_view(wide.Data(), static_cast<size_t>(wide.Length())), CaseInsensitive, Prefix, Size);
}

int Collator::ComparePrimary(std::u16string_view a, std::u16string_view b) const { return CompareWith(FPrimary, a, b); }

int Collator::ComparePrimary(std::string_view a, std::string_view b) const { return CompareWith(FPrimary, a, b); }

int Collator::CompareWith(const UCollator* With, std::u16string_view a, std::u16string_view b) const {
  if (a == b) return 0;
  return Order(ucol_strcoll(With, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size())));
}

int Collator::CompareWith(const UCollator* With, std::string_view a, std::string_view b) const {
  if (a == b) return 0;
  // The mismatch stops at the end of the shorter text. If one text begins the other, same equals
  // the shorter length and the weights are not consulted. For "ab" and "aC" it is 1, and the
  // weights 0x2C00 and 0x2E00 in the kept table give -1.
  const size_t same = static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  const auto byteAt = [](std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); };
  if (same < a.size() && same < b.size()) {
    // Everything before is identical, so the first primary difference decides at
    // every strength.
    const std::uint16_t primaryA = FByteWeights.LonePrimary[byteAt(a, same)], primaryB = FByteWeights.LonePrimary[byteAt(b, same)];
    if (primaryA != 0 && primaryB != 0 && primaryA != primaryB) return primaryA < primaryB ? -1 : 1;
  }
  size_t start = same;
  // Cutting just before a joining character would hide from ICU the character it combines with.
  // With the kept tables, "xL" and "xa" differ at 1, but 'L' (0x4C) may join, so start goes back
  // to 0 and ICU sees both texts whole.
  while (start > 0 && ((start < a.size() && FByteWeights.JoinsPrevious[byteAt(a, start)]) ||
                       (start < b.size() && FByteWeights.JoinsPrevious[byteAt(b, start)])))
    --start;
  const WideCopy wideA(a.substr(start), FCodePage);
  const WideCopy wideB(b.substr(start), FCodePage);
  return Order(ucol_strcoll(With, wideA.Data(), wideA.Length(), wideB.Data(), wideB.Length()));
}

bool Collator::SameCharacter(char32_t a, char32_t b, bool CaseInsensitive) const {
  if (a == b) return true;
  // A code point takes one or two UTF-16 units: U+0041 fills one, U+1F600 both. The lengths tell
  // ICU how many were written.
  UChar unitsA[2], unitsB[2];
  int32_t lengthA = 0, lengthB = 0;
  [[maybe_unused]] UBool error = false;
  U16_APPEND(unitsA, lengthA, 2, static_cast<UChar32>(a), error);
  U16_APPEND(unitsB, lengthB, 2, static_cast<UChar32>(b), error);
  return ucol_strcoll(For(CaseInsensitive), unitsA, lengthA, unitsB, lengthB) == UCOL_EQUAL;
}

}  // namespace plat
