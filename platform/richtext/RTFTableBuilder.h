#pragma once
// TRTFTableBuilder: the rows of an RTF table as they are read (cell definitions from
// \trowd..\cellx, cell contents ended by \cell, rows by \row), made into a TRVTable
// with its merged cells when the table ends.

#include <memory>
#include <vector>

#include "platform/richtext/RVDocument.h"

namespace plat {

// At most this many cells in a row; further \cellx are ignored.
constexpr int MaxRTFRowCells = 63;

struct TRTFCellDef {
  int Right = 0;  // the cell's right edge, twips
  bool MergeFirst = false, Merged = false;            // \clmgf, \clmrg
  bool VMergeFirst = false, VMerged = false;          // \clvmgf, \clvmrg
  TRVCellVAlign VAlign = TRVCellVAlign::rvcTop;
  std::uint8_t Borders = 0;
};

struct TRTFRowDef {
  std::vector<TRTFCellDef> Cells;
  int Gap = -1;      // \trgaph, twips
  int Spacing = -1;  // \trspdl, twips
  int Width = 0;     // \trwWidth, twips
  int Border = -1;   // \trbrdr* \brdrw, twips
};

class TRTFTableBuilder {
public:
  bool Empty() const { return FRows.empty() && FCells.empty(); }
  // A cell's content ended.
  void EndCell(TRVDocument Content) { FCells.push_back(std::move(Content)); }
  // The row ended under its definition.
  void EndRow(const TRTFRowDef& Def);
  // The table of the rows so far (the cells of an unfinished row become one more row);
  // null when there are none. The builder is empty afterwards.
  std::unique_ptr<TRVTable> Take(const TRTFRowDef& LastDef, int EmptyParaNo, int EmptyStyleNo);

private:
  struct TRow {
    TRTFRowDef Def;
    std::vector<TRVDocument> Cells;
  };
  std::vector<TRow> FRows;
  std::vector<TRVDocument> FCells;
};

}  // namespace plat
