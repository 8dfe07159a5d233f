#pragma once
// Drives a modal dialog that the code under test opens with exec(): Act runs on the
// dialog of type T once it is the active modal widget.

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace larderix::test {

template <class T>
void WhenModal(std::function<void(T&)> Act) {
  QTimer::singleShot(10, [Act = std::move(Act)] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
      Act(*dialog);
    else
      WhenModal<T>(Act);
  });
}

}  // namespace larderix::test
