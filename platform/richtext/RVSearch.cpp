#include "platform/richtext/RVSearch.h"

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

}  // namespace

int FindInItemText(std::u16string_view Text, std::u16string_view Pattern, int From, TRVSearchOptions Options) {
  if (Pattern.empty() || Pattern.size() > Text.size()) return -1;
  // One copy of each, mapped as it is made: a search runs this for every text item.
  const bool matchCase = Options & rvsroMatchCase;
  const std::u16string text = matchCase ? std::u16string(Text) : UpperCaseWide(Text);
  const std::u16string pattern = matchCase ? std::u16string(Pattern) : UpperCaseWide(Pattern);
  int length = int(pattern.size());
  bool whole = Options & rvsroWholeWord;
  if (Options & rvsroDown) {
    for (std::size_t at = text.find(pattern, std::size_t(std::max(From, 0))); at != std::u16string::npos;
         at = text.find(pattern, at + 1))
      if (!whole || IsWholeWord(Text, int(at), length)) return int(at);
    return -1;
  }
  if (From < length) return -1;
  for (std::size_t at = text.rfind(pattern, std::size_t(From - length)); at != std::u16string::npos;
       at = at == 0 ? std::u16string::npos : text.rfind(pattern, at - 1))
    if (!whole || IsWholeWord(Text, int(at), length)) return int(at);
  return -1;
}

}  // namespace plat
