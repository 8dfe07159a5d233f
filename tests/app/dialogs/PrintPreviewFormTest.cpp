/*
 * Tests the print preview dialog over a document of three pages. The fixture lays the pages out
 * through TRVPrint, and the dialog then shows one page at a time. Page number, scroll bar and
 * status text describe the same position, so the test moves it from both ends, by the bar and by
 * the mouse wheel, and checks that the others follow.
 */
#include "app/dialogs/PrintPreviewForm.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>

#include "platform/richtext/RVPrint.h"
#include "platform/richtext/RVPrintPreview.h"
#include "platform/richtext/RichView.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/support/TempDir.h"

namespace larderix {
namespace {

// A view of three pages (page breaks before the second and third paragraphs), laid out
// for a PDF printer.
class PrintPreviewFormTest : public ::testing::Test {
protected:
  // The view has to be formatted and the printer set up before the source is assigned and split
  // into pages. A count other than 3 ends the test here, as the page numbers in the test body rely
  // on it.
  void SetUp() override {
    for (int page = 1; page <= 3; ++page) {
      plat::TRVItem paragraph = plat::TRVItem::MakeText(0, u"Страница рецепта", 0);
      paragraph.PageBreakBefore = page > 1;
      View.AddItem(paragraph, 0);
    }
    View.Format();
    Printer.setOutputFormat(QPrinter::PdfFormat);
    // Output is directed to a file in the temporary folder, so no real printer is needed.
    Printer.setOutputFileName(QString::fromStdString(Dir.File("preview.pdf")));
    Print.Printer = &Printer;
    Print.AssignSource(View);
    ASSERT_EQ(Print.FormatPages(), 3);
  }

  // Print holds a pointer to Printer and has View as its source; declared last, it is destroyed
  // before them.
  plat::TRVStyle Style;
  plat::TRichView View{Style};
  qdb::test::TempDir Dir;
  QPrinter Printer{QPrinter::HighResolution};
  plat::TRVPrint Print;
};

TEST_F(PrintPreviewFormTest, TextsAndTheFirstPageWithTheScrollBarOverAllPages) {
  TPrintPreviewForm form(Print);
  EXPECT_EQ(form.windowTitle(), "Предварительный просмотр");
  EXPECT_EQ(form.btnPrint->text(), "Печать");
  EXPECT_EQ(form.btnClose->text(), "Закрыть");
  EXPECT_EQ(form.RVPrintPreview->MouseWheelStep, 5);
  EXPECT_EQ(form.ScrollBar->orientation(), Qt::Vertical);
  test::WhenModal<TPrintPreviewForm>([](TPrintPreviewForm& shown) {
    EXPECT_EQ(shown.ScrollBar->minimum(), 1);
    EXPECT_EQ(shown.ScrollBar->maximum(), 3);
    EXPECT_EQ(shown.ScrollBar->value(), 1);
    EXPECT_EQ(shown.RVPrintPreview->PageNo(), 1);
    EXPECT_EQ(shown.StatusBar->currentMessage(), "Страница 1 из 3");

    shown.ScrollBar->setValue(2);
    EXPECT_EQ(shown.RVPrintPreview->PageNo(), 2);
    EXPECT_EQ(shown.StatusBar->currentMessage(), "Страница 2 из 3");

    // Five wheel notches turn one page, and the scroll bar follows.
    const QPointF at(20, 20);
    // One notch is 120 units of angle and a negative value turns towards the user, so -600 makes
    // up the five notches of MouseWheelStep.
    QWheelEvent down(at, shown.RVPrintPreview->mapToGlobal(at), QPoint(), QPoint(0, -120 * 5), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.RVPrintPreview, &down);
    EXPECT_EQ(shown.RVPrintPreview->PageNo(), 3);
    EXPECT_EQ(shown.ScrollBar->value(), 3);
    EXPECT_EQ(shown.StatusBar->currentMessage(), "Страница 3 из 3");
    shown.btnClose->click();
  });
  EXPECT_EQ(form.exec(), QDialog::Rejected);

  // Shown again, it starts at the first page.
  test::WhenModal<TPrintPreviewForm>([](TPrintPreviewForm& shown) {
    EXPECT_EQ(shown.RVPrintPreview->PageNo(), 1);
    EXPECT_EQ(shown.ScrollBar->value(), 1);
    // The print button closes the dialog with Accepted, which is how a caller tells it from
    // closing.
    shown.btnPrint->click();
  });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace larderix
