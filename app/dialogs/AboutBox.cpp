/*
 * Builds the about box and drives its two links and its moving thanks line. The links are plain
 * labels, so an event filter on the dialog turns their mouse events into underlining and clicks,
 * and a click hands a URL built by SiteUrl or MailUrl to the desktop. A timer rotates the thanks
 * text; showing the box starts it and hiding the box stops it.
 */
#include "app/dialogs/AboutBox.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace larderix {
namespace {

// The number stands again inside MailSubject, so the two must change together.
constexpr const char* Version = "0.7.4";
constexpr const char* AuthorName = "Larderix";
constexpr const char* MailSubject = "Ларедикс 0.7.4";
constexpr const char* Copyright = "© 2026 Larderix";
// Shown with a trailing gap so that the cycling line's end and start stay apart.
constexpr const char* Thanks = "Спасибо всем, кто помогал советом, рецептами и отзывами!     ";
// At 200 ms a step the line moves five characters a second.
constexpr int ScrollIntervalMs = 200;

QLabel* LinkLabel(const QString& Text, QWidget* Parent) {
  auto* label = new QLabel(Text, Parent);
  label->setStyleSheet(QStringLiteral("color: blue"));
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

// The label's font can only be read in place, so a copy is changed and set back.
void SetUnderline(QLabel* Label, bool Underline) {
  QFont font = Label->font();
  font.setUnderline(Underline);
  Label->setFont(font);
}

// Bold, italic, underline and strike-out all off.
QFont PlainStyle(QFont Font) {
  Font.setBold(false);
  Font.setItalic(false);
  Font.setUnderline(false);
  Font.setStrikeOut(false);
  return Font;
}

}  // namespace

const char* const TAboutBox::SiteAddress = "larderix.example.org";
const char* const TAboutBox::MailAddress = "larderix@example.org";

QUrl TAboutBox::SiteUrl() {
  QUrl url(QStringLiteral("https://%1/").arg(QString::fromUtf8(SiteAddress)));
  QUrlQuery query;
  // The query ends up as version=0.7.4, so the site can tell which program version opened it.
  query.addQueryItem(QStringLiteral("version"), QString::fromUtf8(Version));
  url.setQuery(query);
  return url;
}

QUrl TAboutBox::MailUrl() {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  // The recipient is written as a display name followed by the address in angle brackets.
  url.setPath(QStringLiteral("%1 <%2>").arg(QString::fromUtf8(AuthorName), QString::fromUtf8(MailAddress)));
  QUrlQuery query;
  // The subject holds a space and Cyrillic letters; going through QUrlQuery leaves their encoding
  // to QUrl instead of joining raw text into the link.
  query.addQueryItem(QStringLiteral("subject"), QString::fromUtf8(MailSubject));
  url.setQuery(query);
  return url;
}

// CustomizeWindowHint turns off the default title bar controls and WindowTitleHint brings back
// only the title, so the box is closed by its button or the Escape key.
TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("О программе"));
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(48, 48));
  auto* name = new QLabel(QStringLiteral("Ларедикс"), this);
  QFont nameFont = name->font();
  // Scaled from the label's own font, so the name follows the system's text size: 9 points become
  // 18.
  nameFont.setPointSize(nameFont.pointSize() * 2);
  nameFont.setBold(true);
  name->setFont(nameFont);
  name->setStyleSheet(QStringLiteral("color: blue"));

  LabelVersion = new QLabel(QString::fromUtf8(Version), this);
  WebLabel = LinkLabel(QString::fromUtf8(SiteAddress), this);
  MailLabel = LinkLabel(QString::fromUtf8(MailAddress), this);
  SecretPanel = new QLabel(QString::fromUtf8(Thanks), this);
  SecretTimer = new QTimer(this);
  SecretTimer->setInterval(ScrollIntervalMs);
  CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
  CloseButton->setDefault(true);

  auto* details = new QGridLayout;
  details->addWidget(new QLabel(QStringLiteral("Версия"), this), 0, 0);
  details->addWidget(LabelVersion, 0, 1);
  details->addWidget(new QLabel(QStringLiteral("Сайт"), this), 1, 0);
  details->addWidget(WebLabel, 1, 1);
  details->addWidget(new QLabel(QStringLiteral("Почта"), this), 2, 0);
  details->addWidget(MailLabel, 2, 1);
  details->setColumnStretch(1, 1);  // the values stand beside their captions
  auto* title = new QHBoxLayout;
  title->addWidget(icon);
  title->addWidget(name, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(title);
  layout->addLayout(details);
  layout->addWidget(new QLabel(QString::fromUtf8(Copyright), this));
  layout->addWidget(SecretPanel);
  layout->addWidget(CloseButton, 0, Qt::AlignRight);

  // QLabel has no hover or click signals of its own, so the dialog watches the events of both
  // labels.
  WebLabel->installEventFilter(this);
  MailLabel->installEventFilter(this);
  connect(SecretTimer, &QTimer::timeout, this, [this] { ScrollSecretPanel(); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  SecretTimer->start();
}

void TAboutBox::hideEvent(QHideEvent* Event) {
  SecretTimer->stop();
  QDialog::hideEvent(Event);
}

bool TAboutBox::eventFilter(QObject* Watched, QEvent* Event) {
  const bool web = Watched == WebLabel;
  // Past this line the watched object is one of the two links, so the web flag alone tells them
  // apart.
  if (!web && Watched != MailLabel) return QDialog::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::Enter:
      web ? WebLabelMouseEnter() : MailLabelMouseEnter();
      break;
    case QEvent::Leave:
      web ? WebLabelMouseLeave() : MailLabelMouseLeave();
      break;
    case QEvent::MouseButtonRelease:
      // The cast is valid because the event type has just been checked. The link opens on release
      // of the left button; other buttons do nothing.
      if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) web ? WebLabelClick() : MailLabelClick();
      break;
    default:
      break;
  }
  // The event goes on to the base filter even after it was handled here, so the label still
  // receives it.
  return QDialog::eventFilter(Watched, Event);
}

void TAboutBox::WebLabelClick() { QDesktopServices::openUrl(SiteUrl()); }
void TAboutBox::MailLabelClick() { QDesktopServices::openUrl(MailUrl()); }
void TAboutBox::WebLabelMouseEnter() { SetUnderline(WebLabel, true); }
void TAboutBox::WebLabelMouseLeave() { SetUnderline(WebLabel, false); }

void TAboutBox::MailLabelMouseEnter() {
  // The mail link is first stripped of all four styles and then underlined, where the web link
  // changes its underline alone.
  QFont font = PlainStyle(MailLabel->font());
  font.setUnderline(true);
  MailLabel->setFont(font);
}

void TAboutBox::MailLabelMouseLeave() { MailLabel->setFont(PlainStyle(MailLabel->font())); }

void TAboutBox::ScrollSecretPanel() {
  const QString text = SecretPanel->text();
  // Rotates the text by one character: "abc" becomes "bca", and after as many steps as there are
  // characters it reads as at first. Empty text has no first character to take, hence the test.
  if (!text.isEmpty()) SecretPanel->setText(text.mid(1) + text.at(0));
}

}  // namespace larderix
