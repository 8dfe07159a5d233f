#pragma once
// TCustomRVData: the items of one document of a widget, numbered from 0: its top level
// or the document of a table cell, found again by the path of cells that leads to it.
// A handle, cheap to copy; it reads the widget's document afresh on every call.
//
// A setter on a shown widget changes the formats of the QTextDocument in place, as one
// undo step: typed text and the undo history stay. On a widget not shown it changes
// the model.

#include <optional>
#include <string>
#include <vector>

#include "platform/richtext/RVDocument.h"

namespace plat {

class TCustomRichView;
struct TRVPictureInfo;

// A cell of a table item of a document.
struct TRVCellAddress {
  int ItemNo = 0;
  int Row = 0;
  int Col = 0;
};
using TRVCellPath = std::vector<TRVCellAddress>;

class TCustomRVData {
public:
  TCustomRVData(TCustomRichView& View, TRVCellPath Path) : FView(&View), FPath(std::move(Path)) {}

  const TRVCellPath& Path() const { return FPath; }

  // Item numbers outside the document raise std::out_of_range.
  int ItemCount() const;
  int GetItemStyle(int ItemNo) const { return Item(ItemNo).GetStyle(); }
  std::u16string GetItemText(int ItemNo) const { return Item(ItemNo).Text; }
  std::u16string GetItemTag(int ItemNo) const { return Item(ItemNo).Tag; }
  int GetItemPara(int ItemNo) const { return Item(ItemNo).ParaNo; }
  // Caret offsets at the item's edges: 1 and length + 1 for text, 0 and 1 otherwise.
  int GetOffsBeforeItem(int ItemNo) const;
  int GetOffsAfterItem(int ItemNo) const;
  TRVPictureInfo GetPictureInfo(int ItemNo) const;

  void SetItemTag(int ItemNo, const std::u16string& Tag);
  // Only a text item takes a style; other items keep their kind's code.
  void SetItemStyle(int ItemNo, int StyleNo);
  // Only a picture or hyperlink picture takes it, and only with a picture.
  void SetPictureInfo(int ItemNo, const TRVPictureInfo& Info);

  // The rows and columns of a table item (std::invalid_argument for another item).
  int GetTableRowCount(int ItemNo) const { return Table(ItemNo).RowCount(); }
  int GetTableColCount(int ItemNo) const { return Table(ItemNo).ColCount(); }
  // The document of a table item's cell; none for a cell merged away.
  std::optional<TCustomRVData> GetCellRVData(int ItemNo, int Row, int Col) const;

private:
  const TRVItem& Item(int ItemNo) const;
  const TRVTable& Table(int ItemNo) const;

  TCustomRichView* FView;
  TRVCellPath FPath;
};

}  // namespace plat
