/*
 * Shows the engine's wait form as a Qt dialog and sends button presses back to that form. ShowFor
 * binds a form, Update refreshes text and bar, and Detach unbinds it and hides the window. The
 * form is not owned and must live until Detach.
 */
#include "app/progress/WaitWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/WindowPlacement.h"
#include "app/progress/EngineText.h"
#include "engine/components/userinterface/QDBWaitForm.h"

namespace larderix {

TWaitWindow::TWaitWindow()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      lMessage(new QLabel(QStringLiteral("Wait..."), this)),
      btnCancel(new QPushButton(QStringLiteral("Abort"), this)),
      pb(new QProgressBar(this)),
      btnBgMode(new QPushButton(QStringLiteral("Background Mode"), this)) {
  setWindowTitle(QString::fromLatin1(qdb::TfrmWait::kCaption));
  setCursor(Qt::WaitCursor);
  lMessage->setAlignment(Qt::AlignCenter);
  lMessage->setWordWrap(true);
  lMessage->setFixedHeight(49);
  pb->setRange(0, 100);
  pb->setTextVisible(false);
  btnCancel->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnBgMode);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lMessage);
  layout->addWidget(pb);
  layout->addLayout(buttons);
  setFixedSize(kWidth, kHeight);
  connect(btnCancel, &QPushButton::clicked, this, &TWaitWindow::btnCancelClick);
  connect(btnBgMode, &QPushButton::clicked, this, &TWaitWindow::btnBgModeClick);
}

void TWaitWindow::ShowFor(qdb::TfrmWait& Form, const std::string& Text, int Position) {
  FForm = &Form;
  // On a repeated showing this window may itself be the active one; remembering it would lose the
  // window to return to.
  if (QApplication::activeWindow() != this) FActiveBefore = QApplication::activeWindow();
  // Filled before show, so the previous operation's text and position do not appear.
  Update(Text, Position);
  CentreOnScreen(*this);
  show();
  btnCancel->setFocus();
}

void TWaitWindow::Update(const std::string& Text, int Position) {
  lMessage->setText(EngineText(Text));
  pb->setValue(Position);
}

void TWaitWindow::Detach() {
  FForm = nullptr;
  hide();
  // Null if no window was active before, or if that window has been destroyed since.
  if (FActiveBefore) FActiveBefore->activateWindow();
  FActiveBefore = nullptr;
}

// QDialog's own reject would hide the window at once; here it stays until Detach is called.
void TWaitWindow::reject() { btnCancelClick(); }

void TWaitWindow::btnCancelClick() {
  if (FForm != nullptr) FForm->btnCancelClick();
}

void TWaitWindow::btnBgModeClick() {
  if (FForm != nullptr) FForm->btnBgModeClick();
}

}  // namespace larderix
