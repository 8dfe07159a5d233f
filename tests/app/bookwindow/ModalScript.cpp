/*
 * Answers modal windows from a timer, which keeps firing because a modal window runs an event loop
 * of its own while the code under test waits. Tests queue steps in the order the windows will
 * appear. Poll finds the active modal window, records it in Seen and gives it to the next step, or
 * closes it when no step is left. A test therefore does not hang on an unexpected box, and can
 * check Seen and Left afterwards.
 */
#include "tests/app/bookwindow/ModalScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "app/dialogs/QDBPassDialog.h"

namespace larderix::test {
namespace {

constexpr const char* kAnswered = "ModalScriptAnswered";

TSeenModal Describe(QWidget& Window) {
  TSeenModal seen;
  seen.Caption = Window.windowTitle().toStdString();
  if (auto* box = qobject_cast<QMessageBox*>(&Window)) {
    seen.Kind = "box";
    seen.Text = box->text().toStdString();
    seen.Detail = box->informativeText().toStdString();
    seen.Icon = box->icon();
    for (QAbstractButton* button : box->buttons()) seen.Buttons << button->text();
    if (box->defaultButton()) seen.DefaultButton = box->defaultButton()->text();
  } else if (qobject_cast<TQDBPassDialog*>(&Window)) {
    seen.Kind = "password";
  } else {
    seen.Kind = Window.metaObject()->className();
  }
  return seen;
}

// A message box without an escape button ignores a request to close, so its last button is clicked
// instead.
void CloseUnscripted(QWidget& Window) {
  if (auto* box = qobject_cast<QMessageBox*>(&Window)) {
    QAbstractButton* button = box->escapeButton() ? box->escapeButton() : box->buttons().last();
    button->click();
  } else if (auto* prompt = qobject_cast<TQDBPassDialog*>(&Window)) {
    prompt->cbCancel->click();
  } else {
    Window.close();
  }
}

}  // namespace

TModalScript::TModalScript() {
  FTimer.setInterval(5);
  connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
  FTimer.start();
}

TModalScript& TModalScript::Then(TStep Step) {
  FSteps.push_back(std::move(Step));
  return *this;
}

// The text must match exactly, including any "&" in it. If no button matches, or the window is no
// message box, it is dismissed and the step is still used up.
TModalScript& TModalScript::Press(const QString& Button) {
  return Then([Button](QWidget& Window) {
    if (auto* box = qobject_cast<QMessageBox*>(&Window))
      for (QAbstractButton* button : box->buttons())
        if (button->text() == Button) return button->click();
    CloseUnscripted(Window);
  });
}

TModalScript& TModalScript::TypePassword(const QString& Password) {
  return Then([Password](QWidget& Window) {
    auto* prompt = qobject_cast<TQDBPassDialog*>(&Window);
    if (prompt == nullptr) return CloseUnscripted(Window);
    prompt->Pass->setText(Password);
    prompt->cbOk->click();
  });
}

// Dismisses whatever window comes up, not only a password prompt.
TModalScript& TModalScript::CancelPassword() {
  return Then([](QWidget& Window) { CloseUnscripted(Window); });
}

void TModalScript::Poll() {
  QWidget* window = QApplication::activeModalWidget();
  // A window may still be open at the next poll, 5 ms later; the mark keeps it from being recorded
  // and answered twice.
  if (window == nullptr || window->property(kAnswered).toBool()) return;
  window->setProperty(kAnswered, true);
  Seen.push_back(Describe(*window));
  // The step may destroy the window, and the guarded pointer then becomes null.
  const QPointer<QWidget> answered = window;
  if (FSteps.empty()) {
    CloseUnscripted(*window);
  } else {
    // The step leaves the queue before it runs, so Left no longer counts it and steps it adds go
    // behind the rest.
    TStep step = std::move(FSteps.front());
    FSteps.pop_front();
    step(*window);
  }
  // A dialog that its owner keeps and shows again (the sort dialog) is a new window
  // to answer each time it is shown.
  if (answered && !answered->isVisible()) answered->setProperty(kAnswered, QVariant());
}

}  // namespace larderix::test
