/*
 * Matches a value against a LIKE pattern, with one template serving both byte text and UTF-16
 * text. Each public function builds a short-lived LikeMatcher over the caller's views and asks it
 * once for the answer. The matcher walks pattern and value side by side, decoding one pattern
 * element and one value character per step and leaving the comparison of literals to the collator.
 * It copies no text, so the views must stay valid for the call.
 */
#include "engine/foundation/text/QDBLikePattern.h"

#include <type_traits>

#include "platform/text/CodePage.h"
#include "platform/text/Collator.h"

namespace qdb {

namespace {

template <class CharT>
class LikeMatcher {
public:
  using Text = std::basic_string_view<CharT>;

  LikeMatcher(Text value, Text pattern, bool useEscape, CharT escapeChar, bool caseInsensitive)
      : FValue(value),
        FPattern(pattern),
        FEscapes(useEscape && escapeChar != CharT('%') && escapeChar != CharT('_')),
        FEscapeChar(escapeChar),
        FCaseInsensitive(caseInsensitive) {}

  // Greedy walk with a single resume point. For "%ab" against "aab", "a" matches at 0 and "b"
  // fails at 1, so the "%" absorbs one character and "ab" then matches from 1 to the end.
  bool Matches() const {
    // Has to come before the loop, since ReadElement skips an escape character without a bounds
    // check.
    if (EndsInEscape()) return false;
    size_t p = 0, v = 0;
    // Where to go on after a mismatch: the pattern after the last "%", and the value
    // position that this "%" absorbs up to.
    size_t resumePattern = Text::npos, resumeValue = 0;
    for (;;) {
      if (p < FPattern.size()) {
        const Element element = ReadElement(p);
        if (element.Kind == ElementKind::AnyRun) {
          // The "%" first absorbs nothing; a later one overwrites the resume point of an earlier
          // one.
          p = resumePattern = element.Next;
          resumeValue = v;
          continue;
        }
        if (v < FValue.size()) {
          const Character c = ReadCharacter(FValue, v);
          if (element.Kind == ElementKind::AnyOne ||
              FCollator.SameCharacter(element.Literal, c.CodePoint, FCaseInsensitive)) {
            p = element.Next;
            v += c.Width;
            continue;
          }
        }
      } else if (v == FValue.size()) {
        return true;
      }
      // Also reached when the pattern is used up but value remains: "%a" on "aba" first stops
      // after one character, then resumes. It fails once there is no "%" or the "%" has absorbed
      // the whole value.
      if (resumePattern == Text::npos || resumeValue == FValue.size()) return false;
      // Advances by a whole character, so a resumed match never starts inside a surrogate pair.
      resumeValue += ReadCharacter(FValue, resumeValue).Width;
      p = resumePattern;
      v = resumeValue;
    }
  }

private:
  struct Character {
    char32_t CodePoint;
    size_t Width;  // in units of the text
  };

  enum class ElementKind { AnyRun, AnyOne, Literal };

  struct Element {
    ElementKind Kind;
    char32_t Literal;
    size_t Next;
  };

  // ANSI bytes through the engine code page; UTF-16 with surrogate pairs joined.
  Character ReadCharacter(Text text, size_t at) const {
    if constexpr (std::is_same_v<CharT, char>) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed.
      return {FCodePage.ToWide(static_cast<unsigned char>(text[at])), 1};
    } else {
      const char32_t lead = text[at];
      // 0xD83D 0xDE00 gives 0x1F600 with width 2. A surrogate without its partner falls through
      // and counts as one character.
      if (lead >= 0xD800 && lead <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
        return {0x10000 + ((lead - 0xD800) << 10) + (text[at + 1] - 0xDC00), 2};
      return {lead, 1};
    }
  }

  Element ReadElement(size_t at) const {
    const CharT c = FPattern[at];
    if (c == CharT('%')) return {ElementKind::AnyRun, 0, at + 1};
    if (c == CharT('_')) return {ElementKind::AnyOne, 0, at + 1};
    if (FEscapes && c == FEscapeChar) ++at;  // never past the end: see EndsInEscape
    const Character literal = ReadCharacter(FPattern, at);
    return {ElementKind::Literal, literal.CodePoint, at + literal.Width};
  }

  // An escape character with nothing after it to make literal.
  bool EndsInEscape() const {
    if (!FEscapes) return false;
    // Steps by whole elements, so with escape "!" the pattern "a!!" ends in a literal "!" and
    // passes, while "a!" is caught before ReadElement could read past the end.
    for (size_t at = 0; at < FPattern.size(); at = ReadElement(at).Next)
      if (FPattern[at] == FEscapeChar && at + 1 == FPattern.size()) return true;
    return false;
  }

  Text FValue;
  Text FPattern;
  bool FEscapes;
  CharT FEscapeChar;
  bool FCaseInsensitive;
  const plat::Collator& FCollator = plat::Collator::Instance();
  const plat::CodePage& FCodePage = plat::CodePage::Engine();
};

}  // namespace

bool MatchLikePattern(std::string_view Value, std::string_view Pattern, bool UseEscape, char EscapeChar,
                      bool CaseInsensitive) {
  return LikeMatcher<char>(Value, Pattern, UseEscape, EscapeChar, CaseInsensitive).Matches();
}

bool MatchLikePatternWide(std::u16string_view Value, std::u16string_view Pattern, bool UseEscape,
                          char16_t EscapeChar, bool CaseInsensitive) {
  return LikeMatcher<char16_t>(Value, Pattern, UseEscape, EscapeChar, CaseInsensitive).Matches();
}

}  // namespace qdb
