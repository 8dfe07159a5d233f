/*
 * Lays out the sub-windows of a QMdiArea in viewport coordinates. One function divides the
 * viewport among the visible windows that are not minimised, the other packs the minimised ones
 * into rows from the bottom up.
 */
#include "app/mainwindow/MdiArrangement.h"

#include <QMdiSubWindow>

namespace larderix {

void TileSubWindows(QMdiArea& Area, Qt::Orientation Orientation) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : Area.subWindowList(QMdiArea::StackingOrder))
    if (window->isVisible() && !window->isMinimized()) windows.prepend(window);
  if (windows.isEmpty()) return;
  const QRect area = Area.viewport()->rect();
  const int count = int(windows.size());
  for (int i = 0; i < count; ++i) {
    QMdiSubWindow* window = windows[i];
    if (window->isMaximized()) window->showNormal();
    QRect place;
    if (Orientation == Qt::Vertical) {
      // Both edges come from the full height, so rounding leaves no gap: 100 for three windows
      // gives 0-33, 33-66 and 66-100.
      const int top = area.height() * i / count, bottom = area.height() * (i + 1) / count;
      place = QRect(0, top, area.width(), bottom - top);
    } else {
      const int left = area.width() * i / count, right = area.width() * (i + 1) / count;
      place = QRect(left, 0, right - left, area.height());
    }
    window->setGeometry(place);
  }
}

void ArrangeMinimizedSubWindows(QMdiArea& Area) {
  const QRect area = Area.viewport()->rect();
  int x = 0, y = area.bottom() + 1;
  int rowHeight = 0;
  for (QMdiSubWindow* window : Area.subWindowList(QMdiArea::CreationOrder)) {
    if (!window->isMinimized()) continue;
    const QSize size = window->size();
    // A window wider than the area still gets a row, since x is 0 there.
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      y -= rowHeight;
      rowHeight = 0;
    }
    if (x == 0) rowHeight = size.height();
    window->move(x, y - size.height());
    x += size.width();
  }
}

}  // namespace larderix
