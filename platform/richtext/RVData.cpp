/*
 * Resolves the path of cells through the view on each call, so a handle holds only numbers and a
 * view pointer, and the view must outlive it. Reads go through Item, while setters pass ChangeItem
 * a function that edits the item and returns whether it changed anything. GetCellRVData makes the
 * handle for a nested document.
 */
#include "platform/richtext/RVData.h"

#include <stdexcept>

#include "platform/richtext/RichView.h"

namespace plat {

int TCustomRVData::ItemCount() const { return FView->DocumentAt(FPath).ItemCount(); }

const TRVItem& TCustomRVData::Item(int ItemNo) const {
  // A negative number wraps to a huge index in the cast, so at() throws for it as well.
  return FView->DocumentAt(FPath).Items.at(std::size_t(ItemNo));
}

const TRVTable& TCustomRVData::Table(int ItemNo) const {
  const TRVItem& item = Item(ItemNo);
  if (item.Kind != TRVItemKind::Table) throw std::invalid_argument("the item is no table");
  return *item.Table;
}

int TCustomRVData::GetOffsBeforeItem(int ItemNo) const { return Item(ItemNo).Kind == TRVItemKind::Text ? 1 : 0; }

int TCustomRVData::GetOffsAfterItem(int ItemNo) const {
  const TRVItem& item = Item(ItemNo);
  // For the text "abc" the edges are 1 and 4.
  return item.Kind == TRVItemKind::Text ? int(item.Text.size()) + 1 : 1;
}

TRVPictureInfo TCustomRVData::GetPictureInfo(int ItemNo) const {
  const TRVItem& item = Item(ItemNo);
  return {item.Picture.Name, item.Picture.Graphic, item.Picture.VAlign, item.Tag};
}

void TCustomRVData::SetItemTag(int ItemNo, const std::u16string& Tag) {
  FView->ChangeItem(FPath, ItemNo, [&](TRVItem& item) {
    if (item.Tag == Tag) return false;
    item.Tag = Tag;
    return true;
  });
}

void TCustomRVData::SetItemStyle(int ItemNo, int StyleNo) {
  FView->ChangeItem(FPath, ItemNo, [&](TRVItem& item) {
    if (item.Kind != TRVItemKind::Text || item.StyleNo == StyleNo) return false;
    item.StyleNo = StyleNo;
    return true;
  });
}

void TCustomRVData::SetPictureInfo(int ItemNo, const TRVPictureInfo& Info) {
  FView->ChangeItem(FPath, ItemNo, [&](TRVItem& item) {
    bool picture = item.Kind == TRVItemKind::Picture || item.Kind == TRVItemKind::HotPicture;
    // Without a graphic the whole call is refused, so name, alignment and tag stay as they were.
    if (!picture || !Info.Graphic) return false;
    item.Picture.Name = Info.Name;
    item.Picture.Graphic = Info.Graphic;
    item.Picture.VAlign = Info.VAlign;
    item.Tag = Info.Tag;
    return true;
  });
}

std::optional<TCustomRVData> TCustomRVData::GetCellRVData(int ItemNo, int Row, int Col) const {
  if (Table(ItemNo).Cell(Row, Col).MergedAway) return std::nullopt;
  TRVCellPath path = FPath;
  // From the top level, cell (0, 1) of item 2 gives the path {2, 0, 1}; a table inside that cell
  // adds a second step.
  path.push_back({ItemNo, Row, Col});
  return TCustomRVData(*FView, std::move(path));
}

}  // namespace plat
