#pragma once
// TTreeRows: the rows that build a book's tree, in Level, SortCode order, with only
// the five small columns; read one at a time while the tree is built.

#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "app/bookstore/BookItemTypes.h"

namespace larderix {

struct TTreeRow {
  std::int32_t ID = 0;
  std::int32_t ParentID = 0;
  TBookItemTypes ItemType = biSection;
  std::uint16_t Mark = 0;
  QString Name;
};

class TTreeRows {
public:
  // Opens the rows of "Recipes" in the database of Alias, on the first row.
  explicit TTreeRows(const std::string& Alias);

  int Count() const { return int(FRows.size()); }
  bool Eof() const { return FIndex >= FRows.size(); }
  const TTreeRow& Row() const { return FRows[FIndex]; }
  void Next() { ++FIndex; }

private:
  std::vector<TTreeRow> FRows;
  std::size_t FIndex = 0;
};

}  // namespace larderix
