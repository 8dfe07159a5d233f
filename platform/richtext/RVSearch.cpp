#include "platform/richtext/RVSearch.h"

#include <algorithm>
#include <array>

#include <QChar>

#include "platform/text/CaseMapping.h"

namespace plat {
namespace {

bool IsWordChar(std::u16string_view Text, int At) {
  if (At < 0 || At >= int(Text.size())) return false;
  char16_t c = Text[std::size_t(At)];
  if (QChar::isSurrogate(c)) {
    // A code point outside the basic plane: judge it whole.
    bool high = QChar::isHighSurrogate(c);
    int other = high ? At + 1 : At - 1;
    if (other < 0 || other >= int(Text.size())) return false;
    char32_t cp = high ? QChar::surrogateToUcs4(c, Text[std::size_t(other)])
                       : QChar::surrogateToUcs4(Text[std::size_t(other)], c);
    return QChar::isLetterOrNumber(cp);
  }
  return QChar::isLetterOrNumber(char32_t(c));
}

bool IsWholeWord(std::u16string_view Text, int Start, int Length) {
  return !IsWordChar(Text, Start - 1) && !IsWordChar(Text, Start + Length);
}

bool HasSurrogate(std::u16string_view Text) {
  return std::any_of(Text.begin(), Text.end(), [](char16_t c) { return QChar::isSurrogate(c); });
}

}  // namespace

int FindInItemText(std::u16string_view Text, std::u16string_view Pattern, int From, TRVSearchOptions Options) {
  if (Pattern.empty() || Pattern.size() > Text.size()) return -1;
  const bool matchCase = Options & rvsroMatchCase;
  const std::u16string pattern = matchCase ? std::u16string(Pattern) : UpperCaseWide(Pattern);
  // A search runs this for every text item: the text is folded unit by unit as it is
  // compared, not copied. Only a text with surrogates, whose pairs fold as code points,
  // is folded into a copy first.
  std::u16string foldedCopy;
  const bool foldUnits = !matchCase && !HasSurrogate(Text);
  if (!matchCase && !foldUnits) foldedCopy = UpperCaseWide(Text);
  const std::u16string_view text = foldedCopy.empty() ? Text : std::u16string_view(foldedCopy);
  const std::array<char16_t, 0x10000>& upper = UpperCaseUnits();
  const auto matchesAt = [&](std::size_t At) {
    for (std::size_t k = 0; k < pattern.size(); ++k) {
      const char16_t c = text[At + k];
      if ((foldUnits ? upper[c] : c) != pattern[k]) return false;
    }
    return true;
  };
  const int length = int(pattern.size());
  const bool whole = Options & rvsroWholeWord;
  const auto found = [&](std::size_t At) { return matchesAt(At) && (!whole || IsWholeWord(Text, int(At), length)); };
  const std::size_t last = text.size() - pattern.size();  // the last place a match may start
  if (Options & rvsroDown) {
    for (std::size_t at = std::size_t(std::max(From, 0)); at <= last; ++at)
      if (found(at)) return int(at);
    return -1;
  }
  if (From < length) return -1;
  for (std::size_t at = std::min(std::size_t(From - length), last);; --at) {
    if (found(at)) return int(at);
    if (at == 0) return -1;
  }
}

}  // namespace plat
