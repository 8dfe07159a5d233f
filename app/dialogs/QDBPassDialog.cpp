/*
 * Asks for a database password in a small modal window of fixed size, built once by the
 * constructor and run by each Execute call, which hands the text back only on OK.
 */
#include "app/dialogs/QDBPassDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/WindowPlacement.h"

namespace larderix {

// CustomizeWindowHint drops the default window buttons, leaving the title and the close button.
TQDBPassDialog::TQDBPassDialog(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Label1(new QLabel(QStringLiteral("Password:"), this)),
      Pass(new QLineEdit(this)),
      cbOk(new QPushButton(QStringLiteral("OK"), this)),
      cbCancel(new QPushButton(QStringLiteral("Cancel"), this)),
      lbName(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Database authentication"));
  lbName->setAlignment(Qt::AlignCenter);
  Pass->setEchoMode(QLineEdit::Password);
  // The echo character is the style's choice unless the style sheet names one.
  Pass->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  cbOk->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cbOk);
  buttons->addWidget(cbCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbName);
  layout->addWidget(Label1);
  layout->addWidget(Pass);
  layout->addLayout(buttons);
  setFixedSize(kWidth, kHeight);
  connect(cbOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The box is cleared first, so a reused dialog does not offer the text typed before. The name is
// set anew each time as well.
bool TQDBPassDialog::Execute(const QString& Name, QString& Password) {
  Pass->clear();
  lbName->setText(Name);
  CentreOnScreen(*this);
  Pass->setFocus();
  // Closing the window or pressing Escape also rejects, and Password then keeps its old value.
  if (exec() != QDialog::Accepted) return false;
  Password = Pass->text();
  return true;
}

}  // namespace larderix
