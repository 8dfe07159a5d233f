/*
 * Positions windows by their outer frame, title bar included, without resizing them.
 */
#include "app/dialogs/WindowPlacement.h"

#include <QApplication>
#include <QScreen>

namespace larderix {

void CentreWindow(QWidget& Window, const QRect& Area) {
  QRect frame = Window.frameGeometry();
  frame.moveCenter(Area.center());
  Window.move(frame.topLeft());
}

void CentreOnScreen(QWidget& Window) {
  // With no primary screen the window stays where it is.
  if (QScreen* screen = QApplication::primaryScreen()) CentreWindow(Window, screen->availableGeometry());
}

}  // namespace larderix
