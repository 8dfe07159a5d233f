/*
 * Builds the tree level by level in one vector, each lower level taking its parents' IDs from rows
 * already there, with IDs counting up from 1.
 */
#include "bench/support/LargeBook.h"

namespace qdb::bench {
namespace {

constexpr int kSections = 50;
constexpr int kSubSections = 10;
constexpr int kRatings = 6;

std::u16string Numbered(const char16_t* Prefix, int Number) {
  std::u16string name = Prefix;
  for (char digit : std::to_string(Number)) name += static_cast<char16_t>(digit);
  return name;
}

}  // namespace

std::vector<TLargeBookRow> MakeLargeBook(int Recipes) {
  std::vector<TLargeBookRow> rows;
  std::int32_t nextID = 1;
  for (int s = 0; s < kSections; ++s) rows.push_back({nextID++, 0, 0, s, Numbered(u"Раздел ", s + 1), true, 0});
  // Fixed here because the next loop appends to rows while it walks the sections.
  const int sectionRows = static_cast<int>(rows.size());
  for (int s = 0; s < sectionRows; ++s)
    for (int sub = 0; sub < kSubSections; ++sub)
      rows.push_back({nextID++, rows[s].ID, 1, sub, Numbered(u"Подраздел ", sub + 1), true, 0});
  const int subSections = kSections * kSubSections;
  for (int r = 0; r < Recipes; ++r) {
    // Recipe r = 500 wraps round to the first sub-section (index 50, ID 51) with SortCode 1. The
    // reference is good only until push_back, which may move the rows.
    const TLargeBookRow& parent = rows[sectionRows + r % subSections];
    rows.push_back({nextID++, parent.ID, 2, r / subSections, Numbered(u"Рецепт ", r + 1), false,
                    static_cast<std::uint16_t>(r % kRatings)});
  }
  return rows;
}

}  // namespace qdb::bench
