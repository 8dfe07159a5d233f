// Pictures of the item's pages for a person to look at, written only when
// LARDERIX_SCREENSHOTS names a folder: a recipe composed in the view, the editing
// pages of a recipe and of a section, and a pasted picture's placeholder; the
// compression dialog, the progress window of a run over every row, a recipe in the
// view before and after the template, and the box at the end of a compression.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>

#include <QButtonGroup>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

#include "app/dialogs/ConvertImagesForm.h"
#include "tests/app/bookwindow/ItemWindow.h"
#include "tests/app/bookwindow/ProgressSteps.h"

namespace larderix::test {
namespace {

class BookFormLook : public ItemWindowTest {
protected:
  void SetUp() override {
    ItemWindowTest::SetUp();
    Folder = std::getenv("LARDERIX_SCREENSHOTS");
    if (Folder == nullptr) GTEST_SKIP() << "LARDERIX_SCREENSHOTS names no folder";
  }
  void Save(QWidget& Widget, const char* Name) {
    QApplication::processEvents();
    EXPECT_TRUE(Widget.grab().save(QString::fromUtf8(Folder) + QLatin1Char('/') + QLatin1String(Name)));
  }
  const char* Folder = nullptr;
};

TEST_F(BookFormLook, Screenshots) {
  const auto save = [&](QWidget& Widget, const char* Name) { Save(Widget, Name); };
  OpenWindow();
  Select(2);
  save(*Form, "view-recipe.png");
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  save(*Form, "edit-recipe.png");
  Form->MarkCombo->showPopup();
  save(*Form->MarkCombo->view()->window(), "rating-list.png");
  Form->MarkCombo->hidePopup();
  Select(0);
  save(*Form, "edit-section.png");
  Host.Log.clear();
  auto* mime = new QMimeData;
  mime->setHtml(QStringLiteral("<p>Картинка: <img src=\"http://pictures.test/none.png\" width=\"60\" height=\"40\"></p>"));
  QApplication::clipboard()->setMimeData(mime);
  Select(2);
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  Form->edDescr->setFocus();
  Form->edDescr->paste();
  save(*Form, "placeholder.png");
}

TEST_F(BookFormLook, TemplateAndCompressionScreenshots) {
  TTestBookOptions options;
  options.Recipes = 400;
  options.TextStyles = 4;
  options.ParaStyles = 2;
  options.Links = true;
  options.MinBodyBytes = 200;
  options.MaxBodyBytes = 400;
  options.PictureEvery = 3;
  options.BitmapPictures = true;
  Book = MakeTestBook(Path, options);
  OpenWindow();
  Form->resize(900, 600);
  Select(2);
  Save(*Form, "template-before.png");
  Form->TplCurrent();
  Save(*Form, "template-after.png");

  Boxes.Then([&](QWidget& Dialog) {
    Save(Dialog, "compression-dialog.png");
    dynamic_cast<TConvertImagesForm&>(Dialog).ScopeButtons->button(1)->click();
    dynamic_cast<TConvertImagesForm&>(Dialog).OkButton->click();
  });
  Boxes.Then([&](QWidget& Box) {
    Save(Box, "compression-finished.png");
    Box.close();
  });
  // Once the progress window shows, its picture is taken and Stop pressed.
  TSteppingClock clock;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    auto* visual = Form->findChild<TVisual*>();
    if (visual == nullptr || !visual->isVisible() || visual->Progress->value() < 2) return;
    stopper.stop();
    Save(*visual, "compression-progress.png");
    visual->btnStop->click();
  });
  stopper.start(0);
  Form->ConvertImages();
  EXPECT_EQ(Boxes.Left(), 0u);
}

}  // namespace
}  // namespace larderix::test
