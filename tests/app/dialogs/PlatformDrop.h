#pragma once
// The platform's drop of Data at Point of Target: the enter event, then, when it was
// accepted, the drop. True when the drop was accepted.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace larderix::test {

inline bool DropOn(QWidget* Target, const QMimeData& Data, QPoint Point) {
  QDragEnterEvent enter(Point, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(Point, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &drop);
  return drop.isAccepted();
}

}  // namespace larderix::test
