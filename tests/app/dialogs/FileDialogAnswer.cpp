/*
 * Answers a modal file dialog from inside its own event loop. AnswerFileDialog hands WhenModal an
 * action and a readiness condition, and must be called before the code that opens the dialog. Each
 * way through the action closes the dialog, by accepting or rejecting it, so that the blocked
 * exec() can return.
 */
#include "tests/app/dialogs/FileDialogAnswer.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "tests/app/dialogs/WhenModal.h"

namespace larderix::test {
namespace {

// Finds the child by the object name Qt gives it in its own widget dialog; a native system dialog
// has no such child.
QLineEdit* FileNameField(const QFileDialog& Dialog) {
  return Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Shown and active, with the focus inside: what a person waits for before typing.
bool ShownWithFocus(const QFileDialog& Dialog) {
  return Dialog.isVisible() && Dialog.isActiveWindow() && Dialog.isAncestorOf(QApplication::focusWidget());
}

void TypeAndAccept(QFileDialog& Dialog, const QString& Path) {
  QLineEdit* field = FileNameField(Dialog);
  field->setFocus(Qt::MouseFocusReason);
  field->setText(Path);
  auto* buttons = Dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  // The accept button's role follows the mode: Open for opening, Save for saving.
  QPushButton* accept = buttons->button(Dialog.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                        : QDialogButtonBox::Save);
  // A refused name would leave the dialog open and the test waiting for ever.
  if (!accept->isEnabled()) {
    ADD_FAILURE() << "the file dialog does not accept " << Path.toStdString();
    return Dialog.reject();
  }
  accept->click();
  if (Dialog.isVisible()) {
    ADD_FAILURE() << "the file dialog stayed open on " << Path.toStdString();
    Dialog.reject();
  }
}

}  // namespace

void AnswerFileDialog(std::string Path, std::function<void(QFileDialog&)> Look) {
  WhenModal<QFileDialog>(
      [Path = std::move(Path), Look = std::move(Look)](QFileDialog& Dialog) {
        // Look runs before anything is typed, so it sees the name the dialog offers by itself.
        if (Look) Look(Dialog);
        if (Path.empty()) return Dialog.reject();
        TypeAndAccept(Dialog, QString::fromStdString(Path));
      },
      ShownWithFocus);
}

QString OfferedFileName(const QFileDialog& Dialog) { return FileNameField(Dialog)->text(); }

}  // namespace larderix::test
