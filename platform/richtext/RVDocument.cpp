/*
 * Keeps items grouped into paragraphs and table cells in one row-major vector. A merged range is
 * owned by its top left cell, and the cells it covers stay in the vector, emptied and marked.
 */
#include "platform/richtext/RVDocument.h"

#include <stdexcept>

namespace plat {

void TRVDocument::Add(TRVItem Item, int ParaNo) {
  // Both fields are worked out before the push, while back() is still the previous item. After an
  // item of paragraph style 3, -1 gives 3 and no new paragraph.
  Item.NewParagraph = ParaNo >= 0 || Items.empty();
  Item.ParaNo = ParaNo >= 0 ? ParaNo : (Items.empty() ? 0 : Items.back().ParaNo);
  Items.push_back(std::move(Item));
}

TRVTable::TRVTable(int RowCount, int ColCount, int ParaNo, int StyleNo)
    : FRowCount(RowCount), FColCount(ColCount) {
  if (RowCount <= 0 || ColCount <= 0) throw std::invalid_argument("a table needs a row and a column");
  FCells.resize(std::size_t(RowCount) * std::size_t(ColCount));
  for (TRVTableCell& cell : FCells) cell.Document.Add(TRVItem::MakeText(StyleNo, u"", ParaNo), ParaNo);
}

std::size_t TRVTable::Index(int Row, int Col) const {
  if (Row < 0 || Row >= FRowCount || Col < 0 || Col >= FColCount) throw std::out_of_range("table cell");
  return std::size_t(Row) * std::size_t(FColCount) + std::size_t(Col);
}

bool TRVTable::MergeCells(int Row, int Col, int RowSpan, int ColSpan) {
  // Comparing with what is left of the table avoids overflow in Row + RowSpan.
  if (Row < 0 || Col < 0 || RowSpan < 1 || ColSpan < 1 || RowSpan > FRowCount - Row ||
      ColSpan > FColCount - Col)
    return false;
  // Every span that reaches into the range must lie wholly inside it.
  auto inside = [&](int r, int c) { return r >= Row && r < Row + RowSpan && c >= Col && c < Col + ColSpan; };
  // The whole check runs before any change, so a refusal leaves the table untouched.
  for (int r = 0; r < FRowCount; ++r)
    for (int c = 0; c < FColCount; ++c) {
      const TRVTableCell& cell = Cell(r, c);
      if (cell.MergedAway) continue;
      // With a 2 x 2 span at (0, 0), a range starting at (1, 1) is reached but does not hold the
      // owner, so it is refused.
      bool reaches = r < Row + RowSpan && r + cell.RowSpan > Row && c < Col + ColSpan && c + cell.ColSpan > Col;
      if (reaches && !(inside(r, c) && inside(r + cell.RowSpan - 1, c + cell.ColSpan - 1))) return false;
    }
  for (int r = Row; r < Row + RowSpan; ++r)
    for (int c = Col; c < Col + ColSpan; ++c) {
      TRVTableCell& cell = Cell(r, c);
      // Clears the spans absorbed by the new one.
      cell.RowSpan = cell.ColSpan = 1;
      cell.MergedAway = r != Row || c != Col;
      if (cell.MergedAway) cell.Document.Clear();
    }
  Cell(Row, Col).RowSpan = RowSpan;
  Cell(Row, Col).ColSpan = ColSpan;
  return true;
}

// Row-major order visits an owner before its covered cells, so a merged cell not yet marked has no
// owner.
bool TRVTable::SpansAreConsistent() const {
  std::vector<bool> covered(FCells.size(), false);
  for (int r = 0; r < FRowCount; ++r)
    for (int c = 0; c < FColCount; ++c) {
      const TRVTableCell& cell = Cell(r, c);
      if (cell.MergedAway) {
        if (!covered[Index(r, c)]) return false;
        continue;
      }
      if (covered[Index(r, c)] || cell.RowSpan < 1 || cell.ColSpan < 1 ||
          cell.RowSpan > FRowCount - r || cell.ColSpan > FColCount - c)
        return false;
      for (int rr = r; rr < r + cell.RowSpan; ++rr)
        for (int cc = c; cc < c + cell.ColSpan; ++cc) {
          if ((rr != r || cc != c) && (covered[Index(rr, cc)] || !Cell(rr, cc).MergedAway)) return false;
          covered[Index(rr, cc)] = true;
        }
    }
  return true;
}

}  // namespace plat
