#pragma once
// The rows of a large book's tree for benchmarks: 50 sections of 10 sub-sections each,
// the recipes spread evenly over the sub-sections. Each row holds the tree's columns
// of the book's "Recipes" table: ID, ParentID, Level, SortCode and Name, with the
// item type and rating (Mark) that the trees' images need. The rows come ordered by
// Level, then SortCode within a parent, so every parent precedes its children.

#include <cstdint>
#include <string>
#include <vector>

namespace qdb::bench {

struct TLargeBookRow {
  std::int32_t ID;
  std::int32_t ParentID;  // 0 at the top level
  std::int32_t Level;
  std::int32_t SortCode;
  std::u16string Name;
  bool Section;
  std::uint16_t Mark;
};

std::vector<TLargeBookRow> MakeLargeBook(int Recipes);

}  // namespace qdb::bench
