/*
 * Drives the about box through its widgets: the texts, the timer that scrolls the thanks, clicks
 * on the two address labels and their fonts under the mouse. The first test runs the box modally,
 * because the timer is active only while the box is open; the others show it without blocking and
 * send events straight to the labels. Opened links end up in the catcher's Urls, where the test
 * reads them in click order.
 */
#include "app/dialogs/AboutBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/app/dialogs/UrlCatcher.h"

namespace larderix {
namespace {

using test::TUrlCatcher;

TEST(AboutBoxTest, TextsAndTheScrollingThanksWhileShown) {
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), "О программе");
  EXPECT_EQ(box.LabelVersion->text(), "0.7.4");
  EXPECT_EQ(box.CloseButton->text(), "Закрыть");
  EXPECT_TRUE(box.CloseButton->isDefault());
  EXPECT_EQ(box.WebLabel->text(), TAboutBox::SiteAddress);
  EXPECT_EQ(box.MailLabel->text(), TAboutBox::MailAddress);
  EXPECT_EQ(box.SecretTimer->interval(), 200);
  EXPECT_FALSE(box.SecretTimer->isActive());

  const QString thanks = box.SecretPanel->text();
  // exec() blocks, so the checks are queued beforehand and run inside its event loop. The click on
  // CloseButton at their end is what lets exec() return.
  QTimer::singleShot(0, &box, [&] {
    EXPECT_TRUE(box.SecretTimer->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.SecretPanel->text() != thanks; }, 10000));
    // One tick moves the first character to the end, as "abc" becomes "bca". The wait polls far
    // more often than every 200 ms, so it sees the text after a single step.
    EXPECT_EQ(box.SecretPanel->text(), thanks.mid(1) + thanks.at(0));
    EXPECT_EQ(box.SecretPanel->text().size(), thanks.size());
    box.CloseButton->click();
  });
  EXPECT_EQ(box.exec(), QDialog::Accepted);
  EXPECT_FALSE(box.SecretTimer->isActive());
}

TEST(AboutBoxTest, ClicksHandTheSiteAndAMailLinkToTheDesktop) {
  TUrlCatcher catcher{"https", "mailto"};
  TAboutBox box;
  box.show();
  QTest::mouseClick(box.WebLabel, Qt::LeftButton);
  QTest::mouseClick(box.MailLabel, Qt::LeftButton);
  // The right click must open nothing: the count below stays at 2, which also guards the two index
  // accesses.
  QTest::mouseClick(box.MailLabel, Qt::RightButton);
  ASSERT_EQ(catcher.Urls.size(), 2);
  EXPECT_EQ(catcher.Urls[0].toString(), "https://larderix.example.org/?version=0.7.4");
  const QUrl mail = catcher.Urls[1];
  EXPECT_EQ(mail.scheme(), "mailto");
  EXPECT_EQ(mail.path(), "Larderix <larderix@example.org>");
  EXPECT_EQ(mail.query(QUrl::FullyDecoded), "subject=Ларедикс 0.7.4");
}

TEST(AboutBoxTest, HoverUnderlinesTheSiteAndGivesTheMailUnderlineAlone) {
  TAboutBox box;
  box.show();
  // Both labels start bold, so the checks can tell a handler that only toggles the underline from
  // one that replaces the whole style.
  for (QLabel* label : {box.WebLabel, box.MailLabel}) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
  }
  const auto hover = [](QLabel* Label, QEvent::Type Type) {
    if (Type == QEvent::Enter) {
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QApplication::sendEvent(Label, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(Label, &leave);
    }
  };
  hover(box.WebLabel, QEvent::Enter);
  EXPECT_TRUE(box.WebLabel->font().underline());
  EXPECT_TRUE(box.WebLabel->font().bold());
  hover(box.WebLabel, QEvent::Leave);
  EXPECT_FALSE(box.WebLabel->font().underline());
  EXPECT_TRUE(box.WebLabel->font().bold());

  hover(box.MailLabel, QEvent::Enter);
  EXPECT_TRUE(box.MailLabel->font().underline());
  // Bold is lost on entering and does not come back on leaving, unlike on the site label.
  EXPECT_FALSE(box.MailLabel->font().bold());
  hover(box.MailLabel, QEvent::Leave);
  EXPECT_FALSE(box.MailLabel->font().underline());
  EXPECT_FALSE(box.MailLabel->font().bold());
}

}  // namespace
}  // namespace larderix

