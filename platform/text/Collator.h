#pragma once
// The one comparison of text in the engine ("the system's locale comparison").
//
// It is ICU's root collation, pinned rather than taken from the environment, because
// index order is part of the database file: alternate handling non-ignorable (blanks
// and punctuation count), tertiary strength (case counts, lower before upper), and
// secondary strength for case-insensitive comparison (accents such as the diaeresis
// of "ё" still count). ANSI text goes through the engine code page into UTF-16 first,
// so an ANSI value and the same value as wide text sort alike.
//
// Identical text compares equal without asking ICU. ANSI text skips its identical
// start: where the first differing characters each weigh one primary of their own,
// those decide; otherwise ICU compares the rest from the last character that no
// contraction or combining mark joins to what stands before it (ICU's own rule for
// an identical start). Short texts are compared without allocating; an ANSI text of
// more than 256 characters is converted on the heap.
// ICU's comparison does not change the collator, so one instance serves every thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/CollationByteWeights.h"

struct UCollator;

namespace plat {

class CodePage;

class Collator {
public:
  // The collator of the process, over the engine code page.
  static const Collator& Instance();

  Collator(const Collator&) = delete;
  Collator& operator=(const Collator&) = delete;
  ~Collator();

  // -1, 0 or 1 as a sorts before, with or after b.
  int Compare(std::u16string_view a, std::u16string_view b, bool CaseInsensitive = false) const;
  int Compare(std::string_view a, std::string_view b, bool CaseInsensitive = false) const;

  // Base letters only (primary strength): case and accents do not count. Keys cut to a
  // width use it to tell whether their order may still change past the cut.
  int ComparePrimary(std::u16string_view a, std::u16string_view b) const;
  int ComparePrimary(std::string_view a, std::string_view b) const;

  // The collation key of a text: two texts compare equal exactly when their keys are
  // the same bytes (the keys of texts that differ order as the texts do).
  std::string SortKey(std::u16string_view text, bool CaseInsensitive = false) const;
  std::string SortKey(std::string_view text, bool CaseInsensitive = false) const;
  // The first Size bytes of a collation key of the text, zero bytes after a shorter
  // key, without making the whole key: two texts whose prefixes differ compare as the
  // prefixes do byte by byte; equal prefixes tell nothing of the texts' order.
  void SortKeyPrefix(std::u16string_view text, bool CaseInsensitive, std::uint8_t* Prefix, std::int32_t Size) const;
  void SortKeyPrefix(std::string_view text, bool CaseInsensitive, std::uint8_t* Prefix, std::int32_t Size) const;
  // Whether two single characters (code points) compare equal.
  bool SameCharacter(char32_t a, char32_t b, bool CaseInsensitive = false) const;

private:
  explicit Collator(const CodePage& codePage);

  const UCollator* For(bool CaseInsensitive) const { return CaseInsensitive ? FCaseInsensitive : FCaseSensitive; }
  int CompareWith(const UCollator* With, std::u16string_view a, std::u16string_view b) const;
  int CompareWith(const UCollator* With, std::string_view a, std::string_view b) const;

  const CodePage& FCodePage;
  UCollator* FCaseSensitive;
  UCollator* FCaseInsensitive;
  UCollator* FPrimary;
  // What the collation makes of each byte of the code page.
  const CollationByteWeights FByteWeights;
};

}  // namespace plat
