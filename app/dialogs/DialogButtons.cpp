/*
 * Creates a dialog's accept and reject buttons, wires them to the dialog and returns them in a
 * row.
 */
#include "app/dialogs/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace larderix {

QHBoxLayout* MakeDialogButtons(QDialog& Dialog, const QString& AcceptText, QPushButton*& Accept,
                               const QString& RejectText, QPushButton*& Reject) {
  Accept = new QPushButton(AcceptText, &Dialog);
  Accept->setDefault(true);
  Reject = new QPushButton(RejectText, &Dialog);
  // The dialog owns the buttons, but the row has no parent yet: the caller must add it to the
  // dialog's layout.
  auto* row = new QHBoxLayout;
  // The stretch takes the spare width and pushes both buttons to the right.
  row->addStretch(1);
  row->addWidget(Accept);
  row->addWidget(Reject);
  QObject::connect(Accept, &QPushButton::clicked, &Dialog, &QDialog::accept);
  QObject::connect(Reject, &QPushButton::clicked, &Dialog, &QDialog::reject);
  return row;
}

}  // namespace larderix
