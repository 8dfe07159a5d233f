// The main window's template and picture compression commands reach the active book
// window: enabled with a book open, Ctrl+T restyles the selected recipe, and the
// compression dialog opens with its captions and leaves the book alone on "Отмена".

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ConvertImagesForm.h"
#include "app/mainwindow/LarderixMainForm.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/app/mainwindow/MainFormFixture.h"

namespace larderix::test {
namespace {

TEST(MainFormTemplatesTest, ActionsReachTheActiveBookWindow) {
  MainFormFixture fixture;
  const std::string path = fixture.Folder().File("book.lrx");
  MakeSmallBook(path);
  fixture.Form().LoadFile(path);
  TBookForm* form = fixture.Form().FrameOrder().front();
  ASSERT_TRUE(QTest::qWaitFor([form] { return form->ShownItemID() != 0; }, 2000));
  fixture.Form().UpdateActions();
  for (const char* name : {"actTplCurrent", "actTplAll", "actConvertImages"})
    EXPECT_TRUE(fixture.Act(name).isEnabled()) << name;
  EXPECT_EQ(fixture.Act("actTplCurrent").shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));

  fixture.Act("actTplCurrent").trigger();
  EXPECT_EQ(fixture.Form().StatusBarLabel->text(), QStringLiteral("Шаблон применен"));
  fixture.Form().StatusBarLabel->clear();
  fixture.Act("actTplAll").trigger();
  EXPECT_EQ(fixture.Form().StatusBarLabel->text(), QStringLiteral("Шаблон применен"));

  fixture.Form().StatusBarLabel->clear();
  QStringList seen;
  WhenModal<TConvertImagesForm>([&](TConvertImagesForm& Dialog) {
    seen << Dialog.windowTitle() << Dialog.WarningLabel->text() << Dialog.InfoLabel->text()
         << Dialog.OkButton->text() << Dialog.CancelButton->text();
    Dialog.CancelButton->click();
  });
  fixture.Act("actConvertImages").trigger();
  EXPECT_EQ(seen, QStringList({"Сжатие картинок",
                               "Перед применением данной функции настоятельно рекомендуется сделать резервную "
                               "копию Вашего файла",
                               "Все несжатые картинки будут сконвертированы в формат JPEG", "Начать конвертацию",
                               "Отмена"}));
  EXPECT_TRUE(fixture.Form().StatusBarLabel->text().isEmpty());
}

}  // namespace
}  // namespace larderix::test
