#pragma once
// The row of a dialog's two closing buttons at its bottom right: the first is the
// default and accepts the dialog, the second rejects it.

#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace larderix {

QHBoxLayout* MakeDialogButtons(QDialog& Dialog, const QString& AcceptText, QPushButton*& Accept,
                               const QString& RejectText, QPushButton*& Reject);

}  // namespace larderix
