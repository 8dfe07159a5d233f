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

// Where the rows come from: the book's query, or another store of the same rows.
class TTreeRowSource {
public:
  virtual ~TTreeRowSource() = default;
  virtual int Count() = 0;
  virtual bool Eof() = 0;
  // The current row; raises when it cannot be read.
  virtual TTreeRow Row() = 0;
  virtual void Next() = 0;
};

class TTreeRows : public TTreeRowSource {
public:
  // Opens the rows of "Recipes" in the database of Alias, on the first row.
  explicit TTreeRows(const std::string& Alias);

  int Count() override { return int(FRows.size()); }
  bool Eof() override { return FIndex >= FRows.size(); }
  TTreeRow Row() override { return FRows[FIndex]; }
  void Next() override { ++FIndex; }

private:
  std::vector<TTreeRow> FRows;
  std::size_t FIndex = 0;
};

}  // namespace larderix
