// The main window's template and picture compression commands reach the active book
// window: enabled with a book open, Ctrl+T restyles the selected recipe, and the
// compression dialog opens with its captions and leaves the book alone on "Отмена";
// while "Применить ко всем" runs, a close of its window and the delete command that
// the program queued meanwhile are refused.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/bookstore/BodyFields.h"
#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ConvertImagesForm.h"
#include "app/mainwindow/LarderixMainForm.h"
#include "tests/app/bookwindow/ProgressSteps.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/app/mainwindow/MainFormFixture.h"
#include "tests/support/testbook/MakeTestBook.h"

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

// Whether every row's description, read through the window's own table, is in the
// description's element style; Rows is their count.
bool DescriptionsRestyled(TBookForm& Form, int& Rows) {
  bool styled = true;
  Rows = 0;
  for (Form.TblRecipes.First(); !Form.TblRecipes.Eof(); Form.TblRecipes.Next(), ++Rows) {
    if (!LoadFieldToEditor(Form.TblRecipes, "Descr", *Form.tmpRV)) return false;
    const plat::TRVStyle& sheet = Form.tmpRV->Style();
    for (const plat::TRVItem& item : Form.tmpRV->Document().Items) {
      if (!sheet.ParaStyles[item.ParaNo].IsEqual(*Config->stDescr.Para)) styled = false;
      if (item.Kind == plat::TRVItemKind::Text && !sheet.TextStyles[item.StyleNo].IsEqual(*Config->stDescr.Font))
        styled = false;
    }
  }
  return styled;
}

TEST(MainFormTemplatesTest, CloseAndDeleteQueuedDuringApplyToAllAreRefused) {
  MainFormFixture fixture;
  const std::string path = fixture.Folder().File("book.lrx");
  TTestBookOptions options;
  options.Recipes = 30;
  options.TextStyles = 3;
  const TTestBook book = MakeTestBook(path, options);
  fixture.Form().LoadFile(path);
  TBookForm* form = fixture.Form().FrameOrder().front();
  ASSERT_TRUE(QTest::qWaitFor([form] { return form->ShownItemID() != 0; }, 2000));
  // Had the delete gone through, its question would have been answered "Да".
  BoxRecorder boxes(QMessageBox::Yes);
  {
    TAtStep atStep(*form, 3, [&](TVisual&) {
      QMetaObject::invokeMethod(form, &QWidget::close, Qt::QueuedConnection);
      QMetaObject::invokeMethod(&fixture.Act("actRecipeDelete"), &QAction::trigger, Qt::QueuedConnection);
      QMetaObject::invokeMethod(&fixture.Act("actCloseAll"), &QAction::trigger, Qt::QueuedConnection);
    });
    fixture.Act("actTplAll").trigger();
    EXPECT_EQ(atStep.Reached, 3);
  }
  QApplication::processEvents();
  EXPECT_EQ(fixture.WindowTitles(), std::vector<std::string>{"book.lrx"});
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(fixture.Form().StatusBarLabel->text(), QStringLiteral("Шаблон применен"));
  int rows = 0;
  EXPECT_TRUE(DescriptionsRestyled(*form, rows));
  EXPECT_EQ(rows, int(book.Items.size()));
  EXPECT_EQ(form->TreeView->topLevelItemCount(), options.Sections);
}

}  // namespace
}  // namespace larderix::test
