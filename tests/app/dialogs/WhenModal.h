#pragma once
// Drives a modal dialog that the code under test opens with exec(): Act runs on the
// dialog of type T once it is the active modal widget and, when Ready is given, once
// Ready says the dialog is in the state a person would act in.

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace larderix::test {

template <class T>
void WhenModal(std::function<void(T&)> Act, std::function<bool(const T&)> Ready = {}) {
  QTimer::singleShot(10, [Act = std::move(Act), Ready = std::move(Ready)] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog && (!Ready || Ready(*dialog)))
      Act(*dialog);
    else
      WhenModal<T>(Act, Ready);
  });
}

}  // namespace larderix::test
