#pragma once
// TSpTBXListBox: the list box of the customizer's dialog: owner-drawn entries of one
// height, a drag that the owner fills with an item and is told where it ended, and
// drops that the owner accepts or refuses.

#include <functional>

#include <QListWidget>
#include <QStyle>

class QMimeData;
class QPainter;

namespace plat {

class TSpTBXItemDragObject;

class TSpTBXListBox : public QListWidget {
  Q_OBJECT

public:
  explicit TSpTBXListBox(QWidget* Parent = nullptr);

  // 0 leaves the style's height.
  void SetItemHeight(int Height);
  int ItemHeight() const { return FItemHeight; }

  // The drag object for the entry Index, or null when it cannot be dragged.
  std::function<TSpTBXItemDragObject*(int Index)> OnStartDrag;
  // The control the drag ended on, null when it ended on none.
  std::function<void(QWidget* Target)> OnEndDrag;
  std::function<bool(const QMimeData& Data)> OnDragOver;
  std::function<void(const QMimeData& Data)> OnDragDrop;
  // Draws the entry's content over the background the style drew.
  std::function<void(QPainter& Painter, int Index, const QRect& Rect, QStyle::State State)> OnDrawItem;

protected:
  void startDrag(Qt::DropActions Actions) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  int FItemHeight = 0;
};

}  // namespace plat
