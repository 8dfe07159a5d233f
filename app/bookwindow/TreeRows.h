#pragma once
// The rows that build a book's tree, in Level, SortCode order, with only the five
// small columns; read one at a time while the tree is built.

#include <cstdint>

#include <QString>

#include "app/bookstore/BookItemTypes.h"

namespace qdb {
class TQDBQuery;
}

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

// The rows of the book's tree query, from the row it stands on.
class TTreeRows : public TTreeRowSource {
public:
  // The query's text, run live so that the rows it gives are the table's own.
  static constexpr const char* kTreeQuery = "select ID, ParentID, ItemType, Mark, Name from Recipes order by Level,SortCode";

  explicit TTreeRows(qdb::TQDBQuery& Query) : FQuery(Query) {}

  int Count() override;
  bool Eof() override;
  TTreeRow Row() override;
  void Next() override;

private:
  qdb::TQDBQuery& FQuery;
};

}  // namespace larderix
