#pragma once
// The golden order of the engine's text collation, shared by the tests of the collator
// and of value comparison.

#include <string>
#include <vector>

namespace qdb::test {

// The pinned order of ICU's root collation (non-ignorable, tertiary). Index order in
// database files depends on it: when an ICU upgrade changes it, this list fails and
// existing indexes must be rebuilt. SameIgnoringCase marks an entry that compares
// equal to the one before it when case is ignored.
struct GoldenEntry {
  std::u16string Text;
  bool SameIgnoringCase = false;
};

inline const std::vector<GoldenEntry>& GoldenOrder() {
  static const std::vector<GoldenEntry> order = {
      // blanks and punctuation
      {u" "}, {u"\u00A0", true}, {u"  "}, {u" a"},
      {u"_"}, {u"-"}, {u"—"}, {u","}, {u"!"}, {u"."}, {u"'"}, {u"\""}, {u"«"}, {u"("},
      // digits, as text
      {u"0"}, {u"1"}, {u"10"}, {u"2"}, {u"9"},
      // Latin
      {u"a"}, {u"A", true}, {u"a "}, {u"a b"}, {u"a-b"}, {u"a.b"}, {u"a1"}, {u"a10"}, {u"a2"},
      {u"ab"}, {u"Ab", true}, {u"AB", true}, {u"abc"}, {u"b"}, {u"B", true}, {u"e"},
      {u"№"},  // sorts as "No"
      {u"z"}, {u"Z", true}, {u"zebra"},
      // Cyrillic
      {u"а"}, {u"А", true}, {u"б"}, {u"е"}, {u"Е", true}, {u"ё"}, {u"Ё", true},
      {u"еж"}, {u"ёж"}, {u"Ёж", true}, {u"ежевика"}, {u"ж"}, {u"я"}, {u"Я", true},
      {u"яблоко"}, {u"Яблоко", true},
  };
  return order;
}

}  // namespace qdb::test
