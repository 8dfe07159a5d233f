#pragma once
// TQDBPassDialog: the engine's password prompt for an encrypted database: caption
// "Database authentication", client area 216 x 118, "Password:" over an edit box
// that echoes "*", the database's name centred above it, "OK" (default) and "Cancel";
// centred on the screen.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace larderix {

class TQDBPassDialog : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidth = 216;
  static constexpr int kHeight = 118;

  explicit TQDBPassDialog(QWidget* Parent);

  // Shows the prompt for Name with an empty box, modally. OK stores the text typed
  // (an empty one too) in Password and answers true; Cancel leaves it and answers false.
  bool Execute(const QString& Name, QString& Password);

  QLabel* Label1;
  QLineEdit* Pass;
  QPushButton* cbOk;
  QPushButton* cbCancel;
  QLabel* lbName;
};

}  // namespace larderix
