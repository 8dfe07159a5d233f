#include "platform/richtext/RTFTableBuilder.h"

#include <algorithm>
#include <map>
#include <set>

namespace plat {
namespace {

// Where each cell of each row starts in the table's columns and how many it covers:
// columns are the distinct right edges of all rows; with more than a row may have,
// each cell is one column.
struct TPlacement {
  int Col;
  int Span;
};

}  // namespace

void TRTFTableBuilder::EndRow(const TRTFRowDef& Def) {
  FRows.push_back({Def, std::move(FCells)});
  FCells.clear();
}

std::unique_ptr<TRVTable> TRTFTableBuilder::Take(const TRTFRowDef& LastDef, int EmptyParaNo, int EmptyStyleNo) {
  if (!FCells.empty()) EndRow(LastDef);
  if (FRows.empty()) return nullptr;
  std::vector<TRow> rows = std::move(FRows);
  FRows.clear();

  // Every row has as many definitions as contents.
  std::set<int> edges;
  for (TRow& row : rows) {
    row.Cells.resize(std::min<std::size_t>(std::max(row.Cells.size(), std::size_t(1)), MaxRTFRowCells));
    int right = 0;
    for (std::size_t i = 0; i < row.Cells.size(); ++i) {
      if (i >= row.Def.Cells.size()) row.Def.Cells.push_back(TRTFCellDef{right + 1440, false, false, false, false, TRVCellVAlign::rvcTop, AllCellBorders});
      right = row.Def.Cells[i].Right = std::max(row.Def.Cells[i].Right, right + 1);
      edges.insert(right);
    }
    row.Def.Cells.resize(row.Cells.size());
  }
  const bool byEdges = edges.size() <= std::size_t(MaxRTFRowCells);
  std::vector<std::vector<TPlacement>> placed(rows.size());
  int colCount = 1;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    int col = 0;
    for (const TRTFCellDef& def : rows[r].Def.Cells) {
      int end = byEdges ? int(std::distance(edges.begin(), edges.find(def.Right))) + 1 : col + 1;
      placed[r].push_back({col, std::max(1, end - col)});
      col = std::max(end, col + 1);
    }
    colCount = std::max(colCount, col);
  }

  auto table = std::make_unique<TRVTable>(int(rows.size()), colCount, EmptyParaNo, EmptyStyleNo);
  const TRTFRowDef& first = rows.front().Def;
  if (first.Border >= 0) table->BorderWidth = std::clamp((first.Border + 7) / 15, 0, 100);
  if (first.Gap >= 0) table->CellPadding = std::clamp((first.Gap + 7) / 15, 0, 100);
  if (first.Spacing >= 0) table->CellSpacing = std::clamp((first.Spacing + 7) / 15, 0, 100);
  if (first.Width > 0) table->BestWidth = std::clamp((first.Width + 7) / 15, 0, 100000);

  // Spans: origin cell -> rows and columns it covers.
  std::map<std::pair<int, int>, std::pair<int, int>> spans;
  std::vector<int> openVertical(std::size_t(colCount), -1);  // row of the origin a column's vertical merge began in
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::pair<int, int>* lastOrigin = nullptr;
    for (std::size_t i = 0; i < placed[r].size(); ++i) {
      const TRTFCellDef& def = rows[r].Def.Cells[i];
      const auto [col, span] = placed[r][i];
      if (def.Merged) {  // covered by the cell to its left, or by a span from above
        if (lastOrigin) lastOrigin->second += span;
        continue;
      }
      if (def.VMerged && openVertical[std::size_t(col)] >= 0) {
        ++spans[{openVertical[std::size_t(col)], col}].first;
        lastOrigin = nullptr;
        continue;
      }
      TRVTableCell& cell = table->Cell(int(r), col);
      cell.VAlign = def.VAlign;
      cell.Borders = def.Borders;
      if (!rows[r].Cells[i].Items.empty()) cell.Document = std::move(rows[r].Cells[i]);
      lastOrigin = &(spans[{int(r), col}] = {1, span});
      openVertical[std::size_t(col)] = def.VMergeFirst ? int(r) : -1;
    }
  }
  for (const auto& [origin, span] : spans)
    if (span.first > 1 || span.second > 1) (void)table->MergeCells(origin.first, origin.second, span.first, span.second);
  return table;
}

}  // namespace plat
