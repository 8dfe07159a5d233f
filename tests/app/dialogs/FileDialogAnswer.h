#pragma once
// Answers the file dialog that the code under test opens with exec(), as a person
// does: once it is shown and holds the focus, the file name is typed into its name
// field and its accept button pressed. (The dialog's own selectFile() leaves the
// name field alone while that field has the focus, so a test that selected the file
// instead would depend on whether the dialog had been activated yet.)

#include <functional>
#include <string>

#include <QString>

class QFileDialog;

namespace larderix::test {

// Look (when given) notes what the dialog offers, or arranges the answer to a dialog
// that the choice leads to; then Path is typed and accepted, or the dialog is
// cancelled when Path is empty.
void AnswerFileDialog(std::string Path, std::function<void(QFileDialog&)> Look = {});

// The text of the dialog's file name field: the name it offers.
QString OfferedFileName(const QFileDialog& Dialog);

}  // namespace larderix::test
