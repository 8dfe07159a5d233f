// Pictures of the main window for a person to look at, written only when
// LARDERIX_SCREENSHOTS names a folder: the empty window, a large book, the "Файл" menu
// with recent books, the editor menu on a picture, and the box of a missing book.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>

#include "app/bookwindow/BookForm.h"
#include "platform/richtext/Graphic.h"
#include "tests/app/mainwindow/MainFormFixture.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

void Save(QWidget& Widget, const std::string& Folder, const char* Name) {
  QApplication::processEvents();
  Widget.grab().save(QString::fromStdString(Folder + "/" + Name));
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

  QTimer::singleShot(50, [folder] {
    QWidget* box = QApplication::activeModalWidget();
    Save(*box, folder, "box-not-found.png");
    box->close();
  });
  form.LoadFile(fixture.Folder().File("нет такой.lrx"));
}

}  // namespace
}  // namespace larderix::test
