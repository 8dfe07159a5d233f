// The main window's search, statistics, printing and export commands: enabled with a
// book window, and carried out by the active one.
#include <gtest/gtest.h>

#include <sstream>

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QPrintDialog>
#include <QProcess>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/SearchForm.h"
#include "app/dialogs/StatForm.h"
#include "platform/richtext/Graphic.h"
#include "platform/richtext/RVItem.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/app/mainwindow/MainFormFixture.h"

namespace larderix::test {
namespace {

// These depend on an open book: the test finds them off before LoadFile and on after it.
const char* const kReadCommands[] = {"actSearchRecipes", "actShowStatistics", "actPrint",    "actPrintPreview",
                                     "actExportHtml",    "actExportRtf",      "actExportTxt"};

// Runs two searches and the statistics through their modal dialogs. Each WhenModal call stands
// before its trigger(), because the trigger comes back only after the dialog's exec() has ended,
// so the timer that acts on the dialog must be set by then.
TEST(MainFormBookReadsTest, TheCommandsFollowTheActiveBookWindow) {
  MainFormFixture fixture;
  fixture.Form().UpdateActions();
  for (const char* name : kReadCommands) EXPECT_FALSE(fixture.Act(name).isEnabled()) << name;
  EXPECT_EQ(fixture.Act("actSearchRecipes").shortcut(), QKeySequence(Qt::Key_F7));

  const std::string path = fixture.Folder().File("book.lrx");
  MakeSmallBook(path);
  fixture.Form().LoadFile(path);
  fixture.Form().UpdateActions();
  for (const char* name : kReadCommands) EXPECT_TRUE(fixture.Act(name).isEnabled()) << name;
  TBookForm& form = *fixture.Form().FrameOrder().front();

  // The search dialog is made once: the second search finds it as the first left it.
  TSearchForm* dialog = nullptr;
  WhenModal<TSearchForm>([&](TSearchForm& Search) {
    dialog = &Search;
    EXPECT_EQ(Search.windowTitle(), "Поиск рецептов");
    // Two blanks can be told from an empty field, which lets the second search prove that the text
    // was kept.
    Search.SearchTextEdit->setText(QStringLiteral("  "));
    Search.SearchTypeCombo->setCurrentIndex(1);
    Search.StartButton->click();
  });
  fixture.Act("actSearchRecipes").trigger();
  // The first search lists three entries and brings the results page to the front.
  EXPECT_EQ(form.SearchResults->topLevelItemCount(), 3);
  EXPECT_EQ(form.PageControl->currentWidget(), form.TabSearch);

  WhenModal<TSearchForm>([&](TSearchForm& Search) {
    // The same address as before means the same dialog object, not a second one that looks alike.
    EXPECT_EQ(&Search, dialog);
    EXPECT_EQ(Search.SearchTextEdit->text(), "  ");
    // With the same blanks this search type finds nothing, which leads to the message checked
    // below.
    Search.SearchTypeCombo->setCurrentIndex(2);
    Search.StartButton->click();
  });
  BoxRecorder boxes;
  // The commands, refused while the search ran, come back once it is over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.Act("actSearchRecipes").isEnabled(); }, 2000));
  fixture.Act("actSearchRecipes").trigger();
  // A recorded box reads as title, text and icon joined by bars; 1 is the value of
  // QMessageBox::Information.
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{std::string(ApplicationTitle) + "|Ничего не найдено по вашему запросу|1"});

  ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.Act("actShowStatistics").isEnabled(); }, 2000));
  std::string counts;
  WhenModal<TStatForm>([&](TStatForm& Statistics) {
    // The numbers are copied before the click, while the dialog is certain to exist.
    counts = (Statistics.Number1->text() + " " + Statistics.Number2->text()).toStdString();
    Statistics.CloseButton->click();
  });
  fixture.Act("actShowStatistics").trigger();
  EXPECT_EQ(counts, "1 3");
}

// Runs a command-line tool and returns what it wrote to its standard output. A tool that can't be
// started gives an empty string and one still busy after 30 seconds gives what it wrote so far, so
// a caller learns of a failure only by checking the text.
std::string ToolOutput(const QString& Program, const QStringList& Arguments) {
  QProcess process;
  process.start(Program, Arguments);
  process.waitForFinished(30000);
  return process.readAllStandardOutput().toStdString();
}

// Printing on a machine without a printer: the print dialog offers a PDF file, and the
// recipe's pages, Cyrillic text and pictures are in it.
TEST(MainFormBookReadsTest, PrintsIntoAPdfFileChosenInThePrintDialog) {
  MainFormFixture fixture;
  const std::string path = fixture.Folder().File("book.lrx");
  MakeSmallBook(path);
  fixture.Form().LoadFile(path);
  TBookForm& form = *fixture.Form().FrameOrder().front();
  form.TreeView->setCurrentItem(form.TreeView->topLevelItem(0)->child(0));
  // The selected item is shown with a delay, by a timer. The editor is filled only after that, so
  // that the late change can't replace the new content.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.TreeChangeTimer->isActive(); }, 2000));

  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  const std::string picturePath = fixture.Folder().File("p.png");
  ASSERT_TRUE(image.save(QString::fromStdString(picturePath)));
  // Both pictures added below share this one graphic.
  const auto graphic = std::make_shared<const plat::TGraphic>(plat::TGraphic::LoadFromFile(picturePath));
  form.PageControl->setCurrentWidget(form.TabEdit);
  form.edCook->Clear();
  for (int page = 1; page <= 2; ++page) {
    plat::TRVItem text = plat::TRVItem::MakeText(0, u"Замесить тесто, страница " + QString::number(page).toStdU16String(), 0);
    // Each round adds a text and a picture. Only the second text asks for a page break before it,
    // so the two rounds should fill exactly two pages.
    text.PageBreakBefore = page > 1;
    form.edCook->AddItem(text, 0);
    plat::TRVItem picture;
    picture.Kind = plat::TRVItemKind::Picture;
    picture.Picture.Graphic = graphic;
    // Keeps the picture in the paragraph of the text just added, and so on the same page.
    picture.NewParagraph = false;
    form.edCook->AddItem(picture, -1);
  }
  form.edCook->Format();
  form.isModified = true;

  const std::string pdf = fixture.Folder().File("рецепт.pdf");
  QString offered;
  WhenModal<QPrintDialog>([&](QPrintDialog& Dialog) {
    // "printers" and "filename" are the object names inside Qt's own print dialog; the search
    // depends on them.
    auto* printers = Dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* file = Dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_TRUE(printers && file);
    // The file entry comes last, after the system's printers (here none).
    printers->setCurrentIndex(printers->count() - 1);
    // Noted while the dialog is open and checked after the printing, when its widgets may be gone.
    offered = printers->currentText();
    file->setText(QString::fromStdString(pdf));
    Dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  BoxRecorder boxes;
  fixture.Act("actPrint").trigger();
  // Printing raised no message box, so neither an error nor a question came up on the way.
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{});
  EXPECT_TRUE(offered.contains(QStringLiteral("PDF"))) << offered.toStdString();

  const std::string info = ToolOutput(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
  const std::size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // "Pages:" has six characters, so the number is read from pages + 6; stoi skips the blanks in
  // front of it.
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2) << info;
  const std::string text = ToolOutput(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), "-"});
  for (const char* line : {"Замесить тесто, страница 1", "Замесить тесто, страница 2"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  const std::string images = ToolOutput(QStringLiteral("pdfimages"), {"-list", QString::fromStdString(pdf)});
  // Lines of "page num type width height ...": the pictures at their own size.
  int pictures = 0;
  std::istringstream lines(images);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string page, number, type, width, height;
    fields >> page >> number >> type >> width >> height;
    // The heading and the rule under it are not counted, as "image" is not their third word. The
    // size must be that of the image made above, 60 x 40, so a picture scaled before it was
    // embedded would be missed here and the count would fall short of 2.
    if (type == "image" && width == "60" && height == "40") ++pictures;
  }
  EXPECT_EQ(pictures, 2) << images;
}

}  // namespace
}  // namespace larderix::test
