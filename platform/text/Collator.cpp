#include "platform/text/Collator.h"

#include <unicode/ucol.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/text/CodePage.h"

namespace plat {

namespace {

// Without its collation the engine cannot order a single index, and ICU's root
// collation is built into its data library: failing to open it means a broken
// installation, not an error a caller could handle.
[[noreturn]] void CollationUnavailable(UErrorCode status) {
  std::fprintf(stderr, "ICU root collation unavailable: %s\n", u_errorName(status));
  std::abort();
}

// Every attribute that decides the order is set explicitly, so that a change of ICU's
// defaults cannot reorder stored indexes behind our back.
UCollator* OpenPinned(UColAttributeValue strength) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);
  const std::pair<UColAttribute, UColAttributeValue> attributes[] = {
      {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
      {UCOL_STRENGTH, strength},
      {UCOL_NORMALIZATION_MODE, UCOL_OFF},
      {UCOL_FRENCH_COLLATION, UCOL_OFF},
      {UCOL_CASE_FIRST, UCOL_OFF},
      {UCOL_CASE_LEVEL, UCOL_OFF},
      {UCOL_NUMERIC_COLLATION, UCOL_OFF},
  };
  for (const auto& [attribute, value] : attributes) ucol_setAttribute(collator, attribute, value, &status);
  if (U_FAILURE(status)) CollationUnavailable(status);
  return collator;
}

int Order(UCollationResult result) { return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0; }

// ANSI text as UTF-16: on the stack for short texts, on the heap beyond.
class WideCopy {
public:
  WideCopy(std::string_view ansi, const CodePage& codePage) : FLength(ansi.size()) {
    char16_t* target = FInline.data();
    if (ansi.size() > FInline.size()) {
      FHeap.resize(ansi.size());
      target = FHeap.data();
    }
    for (size_t i = 0; i < ansi.size(); ++i) target[i] = codePage.ToWide(static_cast<unsigned char>(ansi[i]));
  }

  const UChar* Data() const { return FLength > FInline.size() ? FHeap.data() : FInline.data(); }
  int32_t Length() const { return static_cast<int32_t>(FLength); }

private:
  size_t FLength;
  std::array<char16_t, 256> FInline;
  std::u16string FHeap;
};

}  // namespace

const Collator& Collator::Instance() {
  static const Collator collator(CodePage::Engine());
  return collator;
}

Collator::Collator(const CodePage& codePage)
    : FCodePage(codePage),
      FCaseSensitive(OpenPinned(UCOL_TERTIARY)),
      FCaseInsensitive(OpenPinned(UCOL_SECONDARY)),
      FPrimary(OpenPinned(UCOL_PRIMARY)) {}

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

int Collator::ComparePrimary(std::u16string_view a, std::u16string_view b) const { return CompareWith(FPrimary, a, b); }

int Collator::ComparePrimary(std::string_view a, std::string_view b) const { return CompareWith(FPrimary, a, b); }

int Collator::CompareWith(const UCollator* With, std::u16string_view a, std::u16string_view b) const {
  if (a == b) return 0;
  return Order(ucol_strcoll(With, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size())));
}

int Collator::CompareWith(const UCollator* With, std::string_view a, std::string_view b) const {
  if (a == b) return 0;
  const WideCopy wideA(a, FCodePage);
  const WideCopy wideB(b, FCodePage);
  return Order(ucol_strcoll(With, wideA.Data(), wideA.Length(), wideB.Data(), wideB.Length()));
}

bool Collator::SameCharacter(char32_t a, char32_t b, bool CaseInsensitive) const {
  if (a == b) return true;
  UChar unitsA[2], unitsB[2];
  int32_t lengthA = 0, lengthB = 0;
  [[maybe_unused]] UBool error = false;
  U16_APPEND(unitsA, lengthA, 2, static_cast<UChar32>(a), error);
  U16_APPEND(unitsB, lengthB, 2, static_cast<UChar32>(b), error);
  return ucol_strcoll(For(CaseInsensitive), unitsA, lengthA, unitsB, lengthB) == UCOL_EQUAL;
}

}  // namespace plat
