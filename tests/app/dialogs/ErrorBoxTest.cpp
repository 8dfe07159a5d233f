// The application's boxes keep their caption whole: a box of a short text is made as
// wide as a title bar needs for the caption in its larger bold font.

#include "app/dialogs/ErrorBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

namespace larderix {
namespace {

TEST(ErrorBoxTest, AShortTextLeavesRoomForTheWholeCaption) {
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
  const int caption = QFontMetrics(titleFont).horizontalAdvance(QString::fromUtf8(ApplicationTitle));
  const std::function<void()> boxes[] = {
      [] { ShowErrorBox(nullptr, "Да"); },
      [] { ShowMessageBox(nullptr, ApplicationTitle, "Нет", QMessageBox::Information); },
      [] { AskYesNo(nullptr, ApplicationTitle, "Да?", QMessageBox::Question, true); },
  };
  for (const auto& open : boxes) {
    int width = 0;
    QTimer::singleShot(10, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      width = box->width();
      box->defaultButton()->click();
    });
    open();
    // The caption and a title bar's icon and three buttons.
    EXPECT_GE(width, caption + 3 * 24 + 16);
  }
}

}  // namespace
}  // namespace larderix
