// Pictures of the main window for a person to look at, written only when
// LARDERIX_SCREENSHOTS names a folder: the empty window, a large book, the "Файл" menu
// with recent books, the editor menu on a picture, the box of a missing book, the
// toolbars at 1366 and 1920 pixels, the customizer's command list and the print dialog
// with its PDF file; a recipe whose text flows round a picture on either side. Run on
// a real display (xvfb-run), the screen itself is taken.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/MyCustomizeForm.h"
#include "platform/toolbar/SpTBXCustomizer.h"
#include "tests/app/bookwindow/FloatingPictureBody.h"
#include "tests/app/dialogs/WhenModal.h"
#include "platform/richtext/Graphic.h"
#include "tests/app/mainwindow/MainFormFixture.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

void Save(QWidget& Widget, const std::string& Folder, const char* Name) {
  QApplication::processEvents();
  Widget.grab().save(QString::fromStdString(Folder + "/" + Name));
}

// The screen's pixels where Widget's window is, frame and all, as a person sees them.
void SaveFromScreen(QWidget& Widget, const std::string& Folder, const char* Name) {
  QTest::qWait(300);
  const QRect frame = Widget.window()->frameGeometry();
  QGuiApplication::primaryScreen()
      ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
      .save(QString::fromStdString(Folder + "/" + Name));
}

TEST(MainFormLook, Screenshots) {
  const char* folder = std::getenv("LARDERIX_SCREENSHOTS");
  if (folder == nullptr) GTEST_SKIP() << "LARDERIX_SCREENSHOTS names no folder";
  MainFormFixture fixture;
  TLarderixMainForm& form = fixture.Form();
  Save(form, folder, "main-empty.png");

  const std::string large = fixture.Folder().File("Большая книга.lrx");
  TTestBookOptions options;
  options.Recipes = 5000;
  options.Sections = 10;
  options.SubSections = 5;
  MakeTestBook(large, options);
  for (const char* name : {"Супы.lrx", "Выпечка & десерты.lrx"}) {
    MakeSmallBook(fixture.Folder().File(name));
    form.LoadFile(fixture.Folder().File(name));
  }
  form.actCloseAllClick();
  form.LoadFile(large);
  Save(form, folder, "main-large-book.png");

  QMenu* file = form.MainMenu->actions().front()->menu();
  file->popup(form.mapToGlobal(QPoint(0, 20)));
  Save(*file, folder, "menu-file-recent.png");
  file->hide();

  TBookForm* book = form.FrameOrder().front();
  book->PageControl->setTabVisible(book->PageControl->indexOf(book->TabEdit), true);
  book->PageControl->setCurrentWidget(book->TabEdit);
  book->edDescr->setFocus();
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  const std::string picture = fixture.Folder().File("p.png");
  image.save(QString::fromStdString(picture));
  book->edDescr->InsertPicture(u"p.png", std::make_shared<const plat::TGraphic>(plat::TGraphic::LoadFromFile(picture)),
                               plat::TRVVAlign::rvvaBaseline);
  form.UpdateActions();
  form.EditPopupMenu->popup(form.mapToGlobal(QPoint(200, 200)));
  Save(*form.EditPopupMenu, folder, "menu-editor-picture.png");
  form.EditPopupMenu->hide();

  for (int width : {1366, 1920}) {
    form.showNormal();
    form.setGeometry(0, 0, width, width == 1366 ? 740 : 1040);
    SaveFromScreen(form, folder, width == 1366 ? "main-1366.png" : "main-1920.png");
  }

  form.SpTBXCustomizer1->Show();
  auto* customizer = static_cast<TMyCustomizeForm*>(form.SpTBXCustomizer1->Form());
  customizer->TabControl->setCurrentIndex(1);
  customizer->move(200, 150);
  SaveFromScreen(*customizer, folder, "customizer-commands.png");
  customizer->close();

  WhenModal<QPrintDialog>([folder](QPrintDialog& Dialog) {
    auto* printers = Dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    if (printers) printers->setCurrentIndex(printers->count() - 1);
    SaveFromScreen(Dialog, folder, "print-dialog-pdf.png");
    Dialog.reject();
  });
  form.Action(QStringLiteral("actPrint"))->trigger();

  QTimer::singleShot(50, [folder] {
    QWidget* box = QApplication::activeModalWidget();
    Save(*box, folder, "box-not-found.png");
    box->close();
  });
  form.LoadFile(fixture.Folder().File("нет такой.lrx"));
}

TEST(MainFormLook, TextFlowingRoundPictures) {
  const char* folder = std::getenv("LARDERIX_SCREENSHOTS");
  if (folder == nullptr) GTEST_SKIP() << "LARDERIX_SCREENSHOTS names no folder";
  MainFormFixture fixture;
  TLarderixMainForm& form = fixture.Form();
  const std::string path = fixture.Folder().File("Пироги.lrx");
  MakeSmallBook(path);
  const std::int32_t recipe = WriteFirstRecipeBody(path, "Descr", FloatingPictureBody());
  form.LoadFile(path);
  TBookForm* book = form.FrameOrder().front();
  book->TreeView->setCurrentItem(book->FindNodeByID(recipe));
  EXPECT_TRUE(QTest::qWaitFor([book] { return !book->TreeChangeTimer->isActive(); }, 2000));
  book->PageControl->setCurrentWidget(book->TabView);
  form.showNormal();
  form.setGeometry(0, 0, 1366, 740);
  SaveFromScreen(form, folder, "main-text-flowing-round-pictures.png");
}

}  // namespace
}  // namespace larderix::test
