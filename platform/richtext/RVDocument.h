#pragma once
// TRVDocument: the items of one document or table cell, and TRVTable.

#include <cstdint>
#include <vector>

#include "platform/richtext/RVItem.h"

namespace plat {

struct TRVDocument {
  std::vector<TRVItem> Items;

  int ItemCount() const { return static_cast<int>(Items.size()); }
  void Clear() { Items.clear(); }
  // Adds Item; ParaNo -1 continues the last paragraph (a new one when there is none).
  void Add(TRVItem Item, int ParaNo);
  bool operator==(const TRVDocument&) const = default;
};

enum class TRVCellVAlign : std::uint8_t { rvcTop, rvcMiddle, rvcBottom };
constexpr int CellVAlignCount = 3;

// Cell border bits.
enum TRVCellBorder : std::uint8_t { rvbLeft = 1, rvbTop = 2, rvbRight = 4, rvbBottom = 8 };
constexpr std::uint8_t AllCellBorders = rvbLeft | rvbTop | rvbRight | rvbBottom;

struct TRVTableCell {
  TRVDocument Document;
  int RowSpan = 1;
  int ColSpan = 1;
  bool MergedAway = false;  // covered by the span of a cell above or to the left
  TRVCellVAlign VAlign = TRVCellVAlign::rvcTop;
  std::uint8_t Borders = AllCellBorders;
  bool operator==(const TRVTableCell&) const = default;
};

class TRVTable {
public:
  // Every cell holds one empty paragraph in the given styles.
  TRVTable(int RowCount, int ColCount, int ParaNo = 0, int StyleNo = 0);

  int RowCount() const { return FRowCount; }
  int ColCount() const { return FColCount; }
  TRVTableCell& Cell(int Row, int Col) { return FCells.at(Index(Row, Col)); }
  const TRVTableCell& Cell(int Row, int Col) const { return FCells.at(Index(Row, Col)); }

  // Spans the cell at Row, Col over RowSpan x ColSpan cells; the cells it covers are
  // merged away and their content is dropped. False when the range leaves the table
  // or crosses another span.
  bool MergeCells(int Row, int Col, int RowSpan, int ColSpan);
  // Every span within the table, every covered cell merged away, no two spans over one
  // cell.
  bool SpansAreConsistent() const;

  int BorderWidth = 1;
  int CellPadding = 2;
  int CellSpacing = 0;
  int BestWidth = 0;  // pixels; 0: as wide as the content needs

  bool operator==(const TRVTable&) const = default;

private:
  std::size_t Index(int Row, int Col) const;

  int FRowCount;
  int FColCount;
  std::vector<TRVTableCell> FCells;
};

}  // namespace plat
