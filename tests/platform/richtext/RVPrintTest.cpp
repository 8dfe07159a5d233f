// Printing into PDF files, read back with poppler-utils: page counts, texts in order,
// page breaks, margins on A4 and Letter, the pictures, page ranges, copies and
// collation; a printer that cannot start and why; a PDF file replaced whole, and kept
// as it was when the new one cannot be written whole; and the preview's pages.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/richtext/RVPrint.h"
#include "platform/richtext/RVPrintPreview.h"
#include "platform/richtext/RichView.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/richtext/CommandOutput.h"
#include "tests/platform/richtext/GoldenDocument.h"
#include "tests/platform/richtext/TestPictures.h"
#include "tests/support/FileContent.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

namespace plat {
namespace {

// Paragraphs "Paragraph N" with five pictures among them, a list and a table, and a
// page break before "After the break".
TRVDocument Recipe(int Paragraphs) {
  TRVDocument document = test::GoldenDocument();
  std::erase_if(document.Items, [](const TRVItem& item) {  // the golden's pictures at the top level
    return item.Kind == TRVItemKind::Picture || item.Kind == TRVItemKind::HotPicture;
  });
  const char* pictures[] = {"picture.png", "picture.jpg", "picture.gif", "picture.bmp", "picture.ico"};
  for (int i = 1; i <= Paragraphs; ++i) {
    document.Add(TRVItem::MakeText(0, u"Paragraph " + QString::number(i).toStdU16String() + u" of the recipe text", 0), 0);
    // Spreads the pictures evenly and puts one after the last paragraph. With 200 paragraphs the
    // step is 200 / 5 + 1 = 41, so they follow paragraphs 41, 82, 123, 164 and 200.
    if (i % (Paragraphs / 5 + 1) == 0 || i == Paragraphs) {
      TRVItem picture;
      picture.Kind = TRVItemKind::Picture;
      // Picks the next file in turn: 41 / 41 - 1 = 0 up to 164 / 41 - 1 = 3, and at the last
      // paragraph 200 / 41 = 4 with nothing taken off. With 5 paragraphs the step is 2, giving
      // files 0, 1 and 2 after paragraphs 2, 4 and 5.
      picture.Picture.Graphic = test::LoadTestPicture(pictures[std::min(4, i / (Paragraphs / 5 + 1) - (i == Paragraphs ? 0 : 1))]);
      picture.Picture.ImageWidth = 60;
      picture.Picture.ImageHeight = 40;
      picture.NewParagraph = false;
      document.Add(picture, -1);
    }
  }
  TRVItem after = TRVItem::MakeText(0, u"After the break", 0);
  after.PageBreakBefore = true;
  document.Add(after, 0);
  return document;
}

class RVPrintTest : public ::testing::Test {
protected:
  // The order of these members matters: the view is built on the style sheet, and the print object
  // is later given the view. Members are destroyed in reverse, so each goes before what it was
  // built on or given.
  TRVStyle FStyle = test::GoldenStyle();
  TRichView FView{FStyle};
  qdb::test::TempDir FDir;
  TRVPrint FPrint;

  void Load(const TRVDocument& Document) {
    // Add and AddItem take -1 for "continue the paragraph", so an item that does not start one is
    // passed that way and not with its own ParaNo, which would split the paragraph.
    for (const TRVItem& item : Document.Items) FView.AddItem(item, item.NewParagraph ? item.ParaNo : -1);
    FView.Format();
    FPrint.AssignSource(FView);
  }

  // A PDF printer on Size; the file is FDir/Name.
  std::unique_ptr<QPrinter> PdfPrinter(const std::string& Name, QPageSize::PageSizeId Size) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(FDir.File(Name)));
    printer->setPageSize(QPageSize(Size));
    return printer;
  }

  // The path in single quotes, since CommandOutput is given a whole command line.
  std::string Pdf(const std::string& Name) { return "'" + FDir.File(Name) + "'"; }
  int PdfPages(const std::string& Name) {
    const QRegularExpressionMatch match = QRegularExpression(R"(Pages:\s+(\d+))")
        .match(QString::fromStdString(test::CommandOutput("pdfinfo " + Pdf(Name))));
    // The result is -1 when pdfinfo prints no page count, for example for a file that is not a
    // PDF, so it cannot equal a real count.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  }
  std::vector<std::string> PdfPageTexts(const std::string& Name) {
    std::vector<std::string> pages;
    std::stringstream text(test::CommandOutput("pdftotext -layout " + Pdf(Name) + " -"));
    std::string page;
    while (std::getline(text, page, '\f')) pages.push_back(page);
    // pdftotext ends each page with a form feed. A last piece of nothing but spaces and newlines
    // is what remains after the final one, not a page.
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
    return pages;
  }
};

TEST_F(RVPrintTest, TheRecipeInAPdfHasItsPagesTextsMarginsAndPictures) {
  Load(Recipe(200));
  for (auto [name, size] : {std::pair{"a4.pdf", QPageSize::A4}, std::pair{"letter.pdf", QPageSize::Letter}}) {
    auto printer = PdfPrinter(name, size);
    // The print object does not own the printer, and each pass makes its own. It is set before
    // FormatPages, because where the pages break depends on the printer's paper.
    FPrint.Printer = printer.get();
    const int pages = FPrint.FormatPages();
    ASSERT_GT(pages, 3) << name;
    FPrint.Print(u"Рецепт", 1, true);
    printer.reset();
    EXPECT_EQ(pages, PdfPages(name)) << name;

    const std::vector<std::string> texts = PdfPageTexts(name);
    ASSERT_EQ(std::size_t(pages), texts.size()) << name;
    std::string all;
    for (const std::string& t : texts) all += t;
    std::size_t at = 0;
    for (int i = 1; i <= 200; ++i) {
      // Starting from the last match proves the order as well as the presence. The trailing " of"
      // keeps paragraph 1 from matching "Paragraph 10" or "Paragraph 100".
      const std::size_t found = all.find("Paragraph " + std::to_string(i) + " of", at);
      ASSERT_NE(std::string::npos, found) << name << ": paragraph " << i << " missing or out of order";
      at = found;
    }
    // The first visible character of the last page must be the start of this text; had the break
    // been ignored, the end of the recipe would stand before it.
    EXPECT_EQ(texts.back().find_first_not_of(" \n"), texts.back().find("After the break")) << name << ": the page break starts a new page";

    // Every word lies within the 20 mm margins (points: 20 / 25.4 * 72).
    const QString boxes = QString::fromStdString(test::CommandOutput("pdftotext -bbox " + Pdf(name) + " -"));
    // Bullets are left out: pdftotext takes their box from their font's, which is far
    // larger than the glyph.
    const QRegularExpressionMatch page =
        QRegularExpression(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re").match(boxes);
    ASSERT_TRUE(page.hasMatch());
    // The first page's size serves for all pages, as one printer has one paper size. The margin
    // comes to 56.7 points less 1 for rounding, so words may start from about 55.7.
    const double width = page.captured(1).toDouble(), height = page.captured(2).toDouble(),
                 margin = 20 / 25.4 * 72 - 1;
    // The last part of the pattern looks at the first character of the word: one that starts with
    // a bullet does not match, and neither does an empty one.
    const QRegularExpression word(
        QString::fromUtf8(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">[^<•])re"));
    int words = 0;
    for (QRegularExpressionMatchIterator it = word.globalMatch(boxes); it.hasNext(); ++words) {
      const QRegularExpressionMatch box = it.next();
      EXPECT_GE(box.captured(1).toDouble(), margin) << name;
      EXPECT_GE(box.captured(2).toDouble(), margin) << name;
      EXPECT_LE(box.captured(3).toDouble(), width - margin) << name;
      EXPECT_LE(box.captured(4).toDouble(), height - margin) << name;
    }
    // Guards the loop above, which would pass if the pattern matched nothing. Each of the 200
    // paragraphs has six words, about 1200 in all, so 800 leaves room for words that pdftotext
    // joins.
    EXPECT_GT(words, 800) << name;

    const std::string images = test::CommandOutput("pdfimages -list " + Pdf(name));
    // Picture rows start with a page and an object number followed by the type. Headings have no
    // numbers, and the transparency masks have another type, so neither is counted.
    const QRegularExpression imageLine(R"(^\s*\d+\s+\d+\s+image\s)");
    int listed = 0;
    std::stringstream lines(images);
    for (std::string line; std::getline(lines, line);)
      if (imageLine.match(QString::fromStdString(line)).hasMatch()) ++listed;  // masks left out
    EXPECT_EQ(5 + 1, listed) << images;  // the recipe's five and the one in the golden's table
  }
}

// The reason of a failed print, "" when it printed.
std::string PrintFailure(TRVPrint& Print) {
  // Catches only the program's own Exception; anything else thrown goes on to fail the test.
  try {
    Print.Print(u"Рецепт", 1, true);
    return {};
  } catch (const Exception& Error) {
    return Error.Message();
  }
}

TEST_F(RVPrintTest, APrinterThatCannotStartPrintsNothingAndSaysWhy) {
  Load(Recipe(5));
  const std::string noPrinter =
      "Ошибка печати: в системе не установлен ни один принтер. Выберите в окне печати печать в файл PDF.";
  auto printer = PdfPrinter("no such folder/out.pdf", QPageSize::A4);
  FPrint.Printer = printer.get();
  // Laying out the pages needs no output file, so this succeeds and the failure comes from the
  // printing itself.
  ASSERT_GE(FPrint.FormatPages(), 1);
  EXPECT_EQ(PrintFailure(FPrint), "Ошибка печати: не удалось записать файл \"" + FDir.File("no such folder/out.pdf") +
                                      "\": папка не найдена");
  // The missing folder must not be created on the way to reporting it.
  EXPECT_FALSE(std::filesystem::exists(FDir.File("no such folder")));

  // Qt's printer on a system without printers: PDF with no file, or a printer of no name.
  printer->setOutputFileName({});
  // In Qt an empty file name switches printing to a file off, so the PDF format is chosen again to
  // get a PDF printer that has no file.
  printer->setOutputFormat(QPrinter::PdfFormat);
  EXPECT_EQ(PrintFailure(FPrint), noPrinter);
  printer->setOutputFormat(QPrinter::NativeFormat);
  // The native format with no printer name must end in the same message as a PDF with no file.
  printer->setPrinterName({});
  EXPECT_EQ(PrintFailure(FPrint), noPrinter);
}

TEST_F(RVPrintTest, APdfFileIsReplacedWholeWithNothingLeftBeside) {
  Load(Recipe(5));
  std::ofstream(FDir.File("old.pdf")) << "an older file";
  auto printer = PdfPrinter("old.pdf", QPageSize::A4);
  FPrint.Printer = printer.get();
  ASSERT_GE(FPrint.FormatPages(), 1);
  EXPECT_EQ(PrintFailure(FPrint), "");
  EXPECT_EQ(PdfPages("old.pdf"), FPrint.PagesCount());
  // Wherever the bytes go while printing, the caller's printer must come back with the file name
  // it was given.
  EXPECT_EQ(printer->outputFileName().toStdString(), FDir.File("old.pdf"));
  // Counts the folder's entries: the one is the PDF, so no temporary file remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir.Path()), std::filesystem::directory_iterator()), 1);
}

// Every file call the new PDF passes through, failed in turn: the old file stays byte
// for byte, nothing is left beside it, and the message gives the reason in Russian.
TEST_F(RVPrintTest, APdfThatCannotBeWrittenWholeKeepsTheOldFileAndSaysWhy) {
  using Call = qdb::test::FileFaults::Call;
  Load(Recipe(5));
  const std::string old = "an older file, which a failed print must leave as it is";
  std::ofstream(FDir.File("old.pdf")) << old;
  auto printer = PdfPrinter("old.pdf", QPageSize::A4);
  FPrint.Printer = printer.get();
  ASSERT_GE(FPrint.FormatPages(), 1);
  const std::string failed = "Ошибка печати: не удалось записать файл \"" + FDir.File("old.pdf") + "\": ";
  struct Case {
    Call Failing;
    int Error;
    std::size_t ShortWrite;  // a write that moves at most this many bytes, before the failure
    const char* Reason;
  };
  // The largest std::size_t, written as -1, means no limit on a write. The row with 1000 lets part
  // of the data through before the disk is full, so a half-written file must not take the old
  // one's place. The later rows fail at syncing, opening and renaming, each with its own reason in
  // the message.
  const Case cases[] = {
      {Call::PWrite, ENOSPC, std::size_t(-1), "на диске нет места"},
      {Call::PWrite, ENOSPC, 1000, "на диске нет места"},
      {Call::PWrite, EIO, 0, "ошибка чтения или записи диска"},
      {Call::FDataSync, EIO, std::size_t(-1), "ошибка чтения или записи диска"},
      {Call::Open, EACCES, std::size_t(-1), "нет прав на запись"},
      {Call::Rename, EROFS, std::size_t(-1), "диск доступен только для чтения"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Failing) << " " << c.Error << " " << c.ShortWrite);
    std::string failure;
    {
      // The faults last only for this block. They must be gone before the checks below read the
      // old file and list the folder through the real calls.
      qdb::test::FileFaults faults;
      if (c.ShortWrite != std::size_t(-1)) faults.Limit(Call::PWrite, c.ShortWrite);
      faults.Fail(c.Failing, c.Error);
      failure = PrintFailure(FPrint);
    }
    EXPECT_EQ(failure, failed + c.Reason);
    EXPECT_EQ(qdb::test::ReadFile(FDir.File("old.pdf")), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir.Path()), std::filesystem::directory_iterator()),
              1);
  }
  // The same printer and print object, after six failures in a row, still print: a failure may not
  // leave them in a state that blocks the next attempt.
  EXPECT_EQ(PrintFailure(FPrint), "");
  EXPECT_EQ(PdfPages("old.pdf"), FPrint.PagesCount());
}

TEST_F(RVPrintTest, PageRangesCopiesAndCollation) {
  Load(Recipe(60));
  auto print = [&](const std::string& name, int first, int last, int copies, bool collate) {
    // A new printer for each file, gone when the lambda returns, so the pages are formatted again
    // for it every time before printing.
    auto printer = PdfPrinter(name, QPageSize::A4);
    FPrint.Printer = printer.get();
    FPrint.FormatPages();
    FPrint.PrintPages(first, last, u"Рецепт", copies, collate);
  };
  // The range asked for runs past the end and must stop at the last page. These texts then serve
  // as the pattern for all the other prints.
  print("all.pdf", 1, 100, 1, true);
  const std::vector<std::string> single = PdfPageTexts("all.pdf");
  ASSERT_GE(single.size(), 3u);
  const int n = int(single.size());

  print("range.pdf", 2, 3, 1, true);
  EXPECT_EQ(2, PdfPages("range.pdf"));
  // Page numbers count from 1 and both ends are included, so pages 2 to 3 are elements 1 and 2.
  EXPECT_EQ((std::vector<std::string>{single[1], single[2]}), PdfPageTexts("range.pdf"));

  print("collated.pdf", 1, n, 2, true);
  std::vector<std::string> collated = single;
  // Collated copies repeat the whole document: 1, 2, 3, 1, 2, 3 for three pages.
  collated.insert(collated.end(), single.begin(), single.end());
  EXPECT_EQ(collated, PdfPageTexts("collated.pdf"));

  print("uncollated.pdf", 1, n, 2, false);
  std::vector<std::string> uncollated;
  // Uncollated copies repeat each page in place: 1, 1, 2, 2, 3, 3.
  for (const std::string& page : single) uncollated.insert(uncollated.end(), 2, page);
  EXPECT_EQ(uncollated, PdfPageTexts("uncollated.pdf"));
}

TEST_F(RVPrintTest, ThePreviewShowsWholePagesAndTurnsThem) {
  Load(Recipe(60));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The printer is here only to give the paper size for the layout; nothing is printed to this
  // file.
  printer.setOutputFileName(QString::fromStdString(FDir.File("unused.pdf")));
  FPrint.Printer = &printer;
  const int pages = FPrint.FormatPages();
  TRVPrintPreview preview;
  preview.SetRVPrint(&FPrint);
  preview.resize(300, 400);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  preview.First();
  EXPECT_EQ(1, preview.PageNo());
  EXPECT_EQ(pages, preview.PageCount());
  // A number past the end goes to the last page instead of being refused.
  preview.SetPageNo(pages + 5);
  EXPECT_EQ(pages, preview.PageNo());
  preview.SetPageNo(2);
  // A single event worth five notches of the wheel, with a negative angle for turning down. From
  // page 2 it is expected to end on page 3.
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120 * 5), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&preview, &down);
  EXPECT_EQ(3, preview.PageNo());
  const QImage shown = preview.grab().toImage();
  // The point is the middle of the 300 by 400 window, where a page shown whole and centred must
  // lie.
  EXPECT_EQ(QColor(Qt::white), shown.pixelColor(150, 200));  // the page, not the grey around it
}

}  // namespace
}  // namespace plat
