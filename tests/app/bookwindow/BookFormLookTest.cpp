// Pictures of the item's pages for a person to look at, written only when
// LARDERIX_SCREENSHOTS names a folder: a recipe composed in the view, the editing
// pages of a recipe and of a section, and a pasted picture's placeholder.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>

#include <cstdlib>

#include "tests/app/bookwindow/ItemWindow.h"

namespace larderix::test {
namespace {

using BookFormLook = ItemWindowTest;

TEST_F(BookFormLook, Screenshots) {
  const char* folder = std::getenv("LARDERIX_SCREENSHOTS");
  if (folder == nullptr) GTEST_SKIP() << "LARDERIX_SCREENSHOTS names no folder";
  const auto save = [&](QWidget& Widget, const char* Name) {
    QApplication::processEvents();
    EXPECT_TRUE(Widget.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QLatin1String(Name)));
  };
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

}  // namespace
}  // namespace larderix::test
