/*
 * Draws entries through a delegate and passes drags and drops to the owner's callbacks. The
 * overridden drag events do not call QListWidget's own handling, so no row moves by itself: the
 * owner changes the lists.
 */
#include "platform/toolbar/SpTBXListBox.h"

#include <QDrag>
#include <QDropEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/toolbar/ItemDragObject.h"

namespace plat {
namespace {

class TListBoxDelegate : public QStyledItemDelegate {
public:
  explicit TListBoxDelegate(TSpTBXListBox& ListBox) : QStyledItemDelegate(&ListBox), FListBox(ListBox) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    if (!FListBox.OnDrawItem) return QStyledItemDelegate::paint(Painter, Option, Index);
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    // With text and icon cleared, the style paints only the background and selection, and
    // OnDrawItem adds the content on top.
    option.text.clear();
    option.icon = QIcon();
    FListBox.style()->drawControl(QStyle::CE_ItemViewItem, &option, Painter, &FListBox);
    // Keeps a pen or font set by the callback from leaking into the next entry.
    Painter->save();
    FListBox.OnDrawItem(*Painter, Index.row(), Option.rect, Option.state);
    Painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    if (FListBox.ItemHeight() > 0) size.setHeight(FListBox.ItemHeight());
    return size;
  }

private:
  TSpTBXListBox& FListBox;
};

}  // namespace

TSpTBXListBox::TSpTBXListBox(QWidget* Parent) : QListWidget(Parent) {
  setItemDelegate(new TListBoxDelegate(*this));
  setUniformItemSizes(true);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
}

void TSpTBXListBox::SetItemHeight(int Height) {
  FItemHeight = Height;
  doItemsLayout();
}

void TSpTBXListBox::startDrag(Qt::DropActions) {
  // The row is -1 when there is no current entry, so the callback must cope with that.
  TSpTBXItemDragObject* data = OnStartDrag ? OnStartDrag(currentRow()) : nullptr;
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // Blocks until the drag ends, so OnEndDrag runs after the target has handled the drop.
  drag->exec(Qt::MoveAction);
  if (OnEndDrag) OnEndDrag(qobject_cast<QWidget*>(drag->target()));
}

void TSpTBXListBox::dragEnterEvent(QDragEnterEvent* Event) { dragMoveEvent(Event); }

void TSpTBXListBox::dragMoveEvent(QDragMoveEvent* Event) {
  if (OnDragOver && OnDragOver(*Event->mimeData())) {
    Event->setDropAction(Qt::MoveAction);
    Event->accept();
  } else {
    Event->ignore();
  }
}

void TSpTBXListBox::dropEvent(QDropEvent* Event) {
  // Without OnDragOver every drop is refused, even when OnDragDrop is set.
  if (!OnDragOver || !OnDragOver(*Event->mimeData())) return Event->ignore();
  Event->setDropAction(Qt::MoveAction);
  Event->accept();
  if (OnDragDrop) OnDragDrop(*Event->mimeData());
}

}  // namespace plat
