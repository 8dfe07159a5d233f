#pragma once
// TAboutBox: "О программе", the program's name, version, web site and mail address,
// and a thanks line that scrolls while the box is shown. The site and a new mail
// message open through the desktop; a failure there is not reported.

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;
class QTimer;

namespace larderix {

class TAboutBox : public QDialog {
  Q_OBJECT

public:
  explicit TAboutBox(QWidget* Parent = nullptr);

  static const char* const SiteAddress;
  static const char* const MailAddress;
  // The site's address with the version in its query, and the new message's mail link.
  static QUrl SiteUrl();
  static QUrl MailUrl();

  QLabel* LabelVersion;
  QLabel* WebLabel;
  QLabel* MailLabel;
  QLabel* SecretPanel;
  QTimer* SecretTimer;
  QPushButton* CloseButton;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void WebLabelClick();
  void MailLabelClick();
  void WebLabelMouseEnter();
  void WebLabelMouseLeave();
  void MailLabelMouseEnter();
  void MailLabelMouseLeave();
  // Moves the thanks line one character to the left, the first to the end.
  void ScrollSecretPanel();
};

}  // namespace larderix
