#pragma once
// TModalScript: answers the modal windows the code under test opens, one after
// another, while the test waits in that code. Each window is recorded (its class,
// caption, text, icon and buttons) and handled by the next step of the script; a
// window beyond the script is recorded and closed with its escape or last button.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace larderix::test {

struct TSeenModal {
  std::string Kind;  // "box" or "password"
  std::string Caption;
  std::string Text;  // a box's text, "\n" for its line breaks
  std::string Detail;  // the line below a box's text, empty for none
  int Icon = 0;      // QMessageBox::Icon of a box
  QStringList Buttons;
  QString DefaultButton;  // a box's default button, empty for none
};

class TModalScript : public QObject {
public:
  using TStep = std::function<void(QWidget& Window)>;

  TModalScript();
  TModalScript& Then(TStep Step);
  // A box answered by the button with this text.
  TModalScript& Press(const QString& Button);
  // The password prompt answered with Password and OK, or Cancel.
  TModalScript& TypePassword(const QString& Password);
  TModalScript& CancelPassword();

  std::vector<TSeenModal> Seen;
  // Steps not yet used.
  std::size_t Left() const { return FSteps.size(); }

private:
  void Poll();

  QTimer FTimer;
  std::deque<TStep> FSteps;
};

}  // namespace larderix::test
