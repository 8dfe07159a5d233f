/*
 * Lets the user rearrange the customizer's toolbars by dragging for as long as a TCustomizeMode
 * object lives. An event filter on the application sees mouse events before the buttons do: a
 * press records the item, and a long enough move starts a drag. Drag events that reach a toolbar
 * come back through the same filter, and a drop hands the item to the customizer.
 */
#include "platform/toolbar/CustomizeMode.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>

#include "platform/toolbar/ItemDragObject.h"
#include "platform/toolbar/SpTBXCustomizer.h"

namespace plat {

TCustomizeMode::TCustomizeMode(TSpTBXCustomizer& Customizer) : FCustomizer(Customizer) {
  for (QToolBar* toolbar : FCustomizer.Toolbars()) toolbar->setAcceptDrops(true);
  // The filter sits on the application because mouse events go to the button widgets inside a
  // toolbar, not to the toolbar itself.
  qApp->installEventFilter(this);
}

TCustomizeMode::~TCustomizeMode() {
  qApp->removeEventFilter(this);
  for (QToolBar* toolbar : FCustomizer.Toolbars()) toolbar->setAcceptDrops(false);
}

// Walks up from the widget through its parents, so a widget nested inside a button's widget is
// found too; null outside the customizer's toolbars.
QToolBar* TCustomizeMode::ToolbarOf(QWidget* Widget) const {
  const QList<QToolBar*> toolbars = FCustomizer.Toolbars();
  for (; Widget; Widget = Widget->parentWidget())
    if (auto* toolbar = qobject_cast<QToolBar*>(Widget); toolbar && toolbars.contains(toolbar)) return toolbar;
  return nullptr;
}

bool TCustomizeMode::eventFilter(QObject* Watched, QEvent* Event) {
  auto* widget = qobject_cast<QWidget*>(Watched);
  if (!widget) return false;
  switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      if (auto* toolbar = qobject_cast<QToolBar*>(widget); toolbar && FCustomizer.Toolbars().contains(toolbar))
        return ToolbarDragEvent(*toolbar, Event);
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      // Events on the toolbar's own surface pass through; only those of widgets inside it are
      // taken over.
      if (QToolBar* toolbar = ToolbarOf(widget); toolbar && widget != toolbar)
        return ButtonMouseEvent(*toolbar, *widget, Event);
      return false;
    default:
      return false;
  }
}

bool TCustomizeMode::ToolbarDragEvent(QToolBar& Toolbar, QEvent* Event) {
  // Drag enter and drag move events derive from QDropEvent, so one cast serves all three types.
  auto* drag = static_cast<QDropEvent*>(Event);
  const TSpTBXItemDragObject* item = TSpTBXItemDragObject::From(drag->mimeData());
  if (!item) return false;
  drag->setDropAction(Qt::MoveAction);
  drag->accept();
  if (Event->type() == QEvent::Drop) {
    QAction* before = Toolbar.actionAt(drag->position().toPoint());
    // Dropping an item on itself changes nothing. Where no item lies under the pointer, before is
    // null.
    if (before != item->Item) FCustomizer.MoveItemToToolbar(item->Item, &Toolbar, before);
  }
  return true;
}

bool TCustomizeMode::ButtonMouseEvent(QToolBar& Toolbar, QWidget& Button, QEvent* Event) {
  auto* mouse = static_cast<QMouseEvent*>(Event);
  // Toolbar coordinates are what actionAt expects, and they let the press and later moves be
  // measured against each other.
  const QPoint point = Button.mapTo(&Toolbar, mouse->position().toPoint());
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      FPressedToolbar = &Toolbar;
      FPressedItem = Toolbar.actionAt(point);
      FPressPoint = point;
      break;
    case QEvent::MouseMove:
      // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and
      // 4 down starts the drag.
      if (FPressedItem && FPressedToolbar == &Toolbar && (mouse->buttons() & Qt::LeftButton) &&
          (point - FPressPoint).manhattanLength() >= QApplication::startDragDistance())
        StartDrag();
      break;
    default:
      FPressedItem = nullptr;
      break;
  }
  // Buttons do not run their commands while the toolbars are being arranged.
  return true;
}

void TCustomizeMode::StartDrag() {
  QPointer<QToolBar> toolbar = FPressedToolbar;
  QAction* item = FPressedItem;
  // Cleared before exec, which runs its own event loop until the drop: mouse events that reach the
  // filter meanwhile must not start a second drag.
  FPressedItem = nullptr;
  auto* drag = new QDrag(toolbar);
  drag->setMimeData(new TSpTBXItemDragObject(toolbar, item));
  if (QWidget* button = toolbar->widgetForAction(item)) drag->setPixmap(button->grab());
  drag->exec(Qt::MoveAction);
}

}  // namespace plat
