#pragma once
// TWaitWindow: the window of the engine's progress window (qdb::TfrmWait), which
// decides when it shows: caption "Please Wait...", client area 312 x 118, the
// operation's text, a bar of 0 to 100, "Abort" (default and cancel button) and
// "Background Mode", a busy cursor; no title-bar buttons, on top, centred on the screen.

#include <string>

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qdb {
class TfrmWait;
}

namespace larderix {

class TWaitWindow : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidth = 312;
  static constexpr int kHeight = 118;

  TWaitWindow();

  // Shows Text and Position, the buttons acting on Form until Detach.
  void ShowFor(qdb::TfrmWait& Form, const std::string& Text, int Position);
  void Update(const std::string& Text, int Position);
  // Hides the window and activates the window that was active before it showed; its
  // buttons act on nothing.
  void Detach();

  QLabel* lMessage;
  QPushButton* btnCancel;
  QProgressBar* pb;
  QPushButton* btnBgMode;

protected:
  // Escape is the Abort button.
  void reject() override;

private:
  void btnCancelClick();
  void btnBgModeClick();

  qdb::TfrmWait* FForm = nullptr;
  QPointer<QWidget> FActiveBefore;
};

}  // namespace larderix
