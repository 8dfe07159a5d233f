// The book-wide reads of a book window: the recipe search and its results page, the
// statistics, printing to a PDF file with its preview, and the export of an item.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QUrl>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/bookstore/BodyFields.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/PrintPreviewForm.h"
#include "app/dialogs/StatForm.h"
#include "app/progress/Visual.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/os/SysResult.h"
#include "tests/app/bookwindow/ItemWindow.h"
#include "tests/app/bookwindow/ProgressSteps.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContent.h"
#include "tests/support/FileFaults.h"

namespace larderix::test {
namespace {

// The word is lower case here on purpose, since one search asks for it in capitals and must still
// hit. It is also the key into Book.PlantedIn, which gives the IDs of the recipes that hold it.
const QString kPlanted = QStringLiteral("ёжик");
constexpr int kRecipes = 6;
// With six recipes, planting in every third gives 6 / 3 = 2 planted ones. The tests need at least
// two, because one of them is damaged in a test that still expects another hit.
constexpr int kPlantEvery = 3;

// Fixture for a window opened on a freshly made test book. Book is the record of what was written
// to Path, and the tests compute their expectations from it rather than from the window, so the
// two sides of a comparison stay independent. The file has to be complete before OpenWindow reads
// it.
class BookFormSearch : public ItemWindowTest {
protected:
  void SetUp() override {
    BookWindowTest::SetUp();
    TTestBookOptions options;
    options.Recipes = kRecipes;
    options.Sections = 2;
    options.SubSections = 1;
    options.PlantedWords = {kPlanted};
    options.PlantEvery = kPlantEvery;
    Book = MakeTestBook(Path, options);
    OpenWindow();
  }

  // Gives the IDs in ascending order. The tests compare this directly with the results list, so
  // they also check that a search adds its rows by ID, and the set algorithms below need sorted
  // input.
  std::vector<std::int32_t> RecipeIDs() const {
    std::vector<std::int32_t> ids;
    for (const TTestBookItem& item : Book.Items)
      if (item.ItemType == biRecipe) ids.push_back(item.ID);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // The result of find_if is dereferenced without a check, so the ID must belong to an item of
  // Book. The reference lasts until Book is assigned again.
  const TTestBookItem& ItemOf(std::int32_t ID) const {
    return *std::find_if(Book.Items.begin(), Book.Items.end(), [ID](const TTestBookItem& Item) { return Item.ID == ID; });
  }
  // The IDs of the results rows, in the list's order.
  std::vector<std::int32_t> ResultIDs() const {
    // The ID is read from the row's own data and not from its text or position, so it stays right
    // after the list is sorted or a caption is overwritten.
    std::vector<std::int32_t> ids;
    for (int i = 0; i < Form->SearchResults->topLevelItemCount(); ++i)
      ids.push_back(Form->SearchResults->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return ids;
  }
  // A hidden results page remains in the tab control, so the question is whether its tab is
  // visible, not whether it exists.
  bool ResultsShown() const { return Form->PageControl->isTabVisible(Form->PageControl->indexOf(Form->TabSearch)); }
};

// One search and the kind of recipes it should find. Hits names a set instead of listing IDs,
// because the IDs are known only once the book has been made.
struct TSearchCase {
  const char* Title;
  QString Text;  // "%name" stands for the first word of the first planted recipe's name
  TSearchType Type;
  std::uint16_t Scope;
  enum { Planted, Named, NamedAndPlanted, AllRecipes, None } Hits;
};

// Runs one table of searches over all three modes and several scopes. The expected sets are worked
// out first from the book's record, then each case is checked for its rows, its message box and
// the page it ends on.
TEST_F(BookFormSearch, FindsTheRecipesThatMatchByModeAndScope) {
  const std::vector<std::int32_t> planted = Book.PlantedIn[kPlanted];
  ASSERT_EQ(planted.size(), std::size_t(kRecipes / kPlantEvery));
  // The word comes from a planted recipe's own name, so that recipe is in both the named and the
  // planted set. Neither the named set nor the intersection can therefore be empty, and those
  // cases cannot turn into searches without hits.
  const QString name = ItemOf(planted[0]).Name.split(QLatin1Char(' '))[0];
  std::vector<std::int32_t> named;
  for (std::int32_t id : RecipeIDs())
    if (ItemOf(id).Name.toUpper().contains(name.toUpper())) named.push_back(id);
  std::vector<std::int32_t> namedAndPlanted;
  // Both inputs must be sorted for this. The named IDs are, because they were picked in the order
  // of RecipeIDs, and the planted ones have to come in ascending order from the book's record.
  std::set_intersection(named.begin(), named.end(), planted.begin(), planted.end(), std::back_inserter(namedAndPlanted));

  // The blank searches fix what no words at all means: every recipe holds all of zero words, none
  // holds some of them, and a blank phrase finds nothing. The doubled space between two words must
  // not matter when words are matched one by one. A scope of 0 leaves no part to look in, so it
  // finds nothing even for a planted word.
  const TSearchCase cases[] = {
      {"upper case finds the planted word", QStringLiteral("ЁЖИК"), stExactPhrase, ssEverywhere, TSearchCase::Planted},
      {"only the preparation", kPlanted, stSomeWord, ssCook, TSearchCase::Planted},
      {"not in the name", kPlanted, stAllWords, ssName, TSearchCase::None},
      {"no box checked", kPlanted, stAllWords, 0, TSearchCase::None},
      {"a name word alone", name, stExactPhrase, ssName, TSearchCase::Named},
      {"both words in different parts", name + "  " + kPlanted, stAllWords, ssEverywhere,
       TSearchCase::NamedAndPlanted},
      {"the same as a phrase", name + "  " + kPlanted, stExactPhrase, ssEverywhere, TSearchCase::None},
      {"some word", name + " " + kPlanted, stSomeWord, ssName | ssCook, TSearchCase::Named},
      {"blanks as all words", QStringLiteral("   "), stAllWords, ssEverywhere, TSearchCase::AllRecipes},
      {"blanks as some word", QStringLiteral("   "), stSomeWord, ssEverywhere, TSearchCase::None},
      {"blanks as a phrase", QStringLiteral("   "), stExactPhrase, ssEverywhere, TSearchCase::None},
  };
  for (const TSearchCase& c : cases) {
    SCOPED_TRACE(c.Title);
    std::vector<std::int32_t> expected;
    switch (c.Hits) {
      case TSearchCase::Planted: expected = planted; break;
      case TSearchCase::Named: expected = named; break;
      case TSearchCase::NamedAndPlanted: expected = namedAndPlanted; break;
      case TSearchCase::AllRecipes: expected = RecipeIDs(); break;
      case TSearchCase::None: break;
    }
    // The name word and the planted word are searched together here, so either one is enough. The
    // union keeps the IDs sorted and lists a recipe that matches both ways, such as the first
    // planted one, just once.
    if (c.Hits == TSearchCase::Named) {
      // "some word": the names, and the planted recipes too.
      if (c.Type == stSomeWord) {
        std::vector<std::int32_t> either;
        std::set_union(named.begin(), named.end(), planted.begin(), planted.end(), std::back_inserter(either));
        expected = either;
      }
    }
    // Going back to the view page and emptying the boxes makes each case stand alone. Without it,
    // a results page left in front by the case before would satisfy the check on the current page,
    // and an old message would be counted again.
    Form->PageControl->setCurrentWidget(Form->TabView);
    Host.Log.clear();
    Boxes.Seen.clear();
    Form->Search(c.Text.toStdU16String(), c.Type, c.Scope);
    EXPECT_EQ(ResultIDs(), expected);
    if (expected.empty()) {
      ASSERT_EQ(Boxes.Seen.size(), 1u);
      EXPECT_EQ(Boxes.Seen[0].Text, "Ничего не найдено по вашему запросу");
      EXPECT_EQ(Boxes.Seen[0].Icon, QMessageBox::Information);
    } else {
      EXPECT_TRUE(Boxes.Seen.empty());
      EXPECT_TRUE(ResultsShown());
      EXPECT_EQ(Form->PageControl->currentWidget(), Form->TabSearch);
    }
  }
}

// Follows the results list through its life: filled by a search, sorted by a header click, used to
// open recipes, and cleaned of a row whose item no longer exists. The steps share one list, so
// each starts from the order and texts the step before left.
TEST_F(BookFormSearch, ResultRowsNameTheSectionsSortAndOpenTheirRecipes) {
  // Blanks searched as all words match every recipe, which fills the list with known rows in ID
  // order.
  Form->Search(u"   ", stAllWords, ssEverywhere);
  ASSERT_EQ(ResultIDs(), RecipeIDs());
  QTreeWidget& list = *Form->SearchResults;
  EXPECT_EQ(list.headerItem()->text(0), "Название");
  EXPECT_EQ(list.headerItem()->text(1), "Раздел");
  EXPECT_EQ(list.columnWidth(0), 150);
  EXPECT_EQ(list.columnWidth(1), 300);
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = list.topLevelItem(i);
    QTreeWidgetItem* node = Form->FindNodeByID(row->data(0, Qt::UserRole).toInt());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(row->text(0), node->text(0));
    // The second column holds the two levels above the recipe, outer one first. Reading
    // parent()->parent() relies on the book's layout, where the recipes lie in a subsection;
    // directly under a top section it would be null.
    EXPECT_EQ(row->text(1), node->parent()->parent()->text(0) + " \\ " + node->parent()->text(0));
  }

  // Sorting by a column: ASCII letters without case, the rest by code unit.
  list.topLevelItem(0)->setText(0, QStringLiteral("арбуз"));
  list.topLevelItem(1)->setText(0, QStringLiteral("Яблоко"));
  list.topLevelItem(2)->setText(0, QStringLiteral("apple"));
  list.topLevelItem(3)->setText(0, QStringLiteral("Banana"));
  // Emitting the header's signal runs the same handlers as a click on the column, without needing
  // the mouse or the header's place on the screen.
  list.header()->sectionClicked(0);
  EXPECT_EQ(Form->ColumnClicked, 0);
  QStringList names;
  for (int i = 0; i < list.topLevelItemCount(); ++i) names << list.topLevelItem(i)->text(0);
  // The four texts were put in exactly the wrong order. By plain code units Banana (B is 0x42)
  // would come before apple (a is 0x61), so this line fails if case is not ignored. Capital Я is
  // U+042F and small а is U+0430, so Яблоко goes before арбуз by one unit, the reverse of the
  // alphabet.
  EXPECT_LT(names.indexOf("apple"), names.indexOf("Banana"));
  EXPECT_LT(names.indexOf("Banana"), names.indexOf("Яблоко"));
  EXPECT_LT(names.indexOf("Яблоко"), names.indexOf("арбуз"));

  // A double click opens the recipe on the view page; so does Enter.
  for (bool enter : {false, true}) {
    // The two ways use different rows. If Enter did nothing, the recipe opened by the double click
    // would still be shown and the ID check would fail.
    QTreeWidgetItem* row = list.topLevelItem(enter ? 1 : 2);
    const std::int32_t id = row->data(0, Qt::UserRole).toInt();
    Form->PageControl->setCurrentWidget(Form->TabSearch);
    list.setCurrentItem(row);
    if (enter) {
      QTest::keyClick(&list, Qt::Key_Return);
    } else {
      // The results page has just been brought to the front. Pending events are handled first so
      // that the row's rectangle is taken from a finished layout and the click lands on it.
      QApplication::processEvents();
      // A double click as the window system sends it: a click, then the second press.
      const QPoint at = list.visualItemRect(row).center();
      QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    }
    Settle();
    EXPECT_EQ(Form->PageControl->currentWidget(), Form->TabView);
    EXPECT_EQ(Form->TreeView->currentItem(), Form->FindNodeByID(id));
    EXPECT_EQ(Form->ShownItemID(), id);
  }

  // A row whose item is gone says so and leaves the list.
  QTreeWidgetItem* row = list.topLevelItem(3);
  const std::int32_t gone = row->data(0, Qt::UserRole).toInt();
  QTreeWidgetItem* node = Form->FindNodeByID(gone);
  // The item is taken out of both the node list and the tree, so the window cannot find it by ID,
  // while the results row still carries that ID.
  Form->NodeList.DeleteNode(gone);
  delete node;
  // The count is taken before the call because the row is removed by it. The row pointer must not
  // be used afterwards.
  const int rows = list.topLevelItemCount();
  Boxes.Seen.clear();
  Form->OpenSearchResult(row);
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Text, "Этот рецепт (раздел) не найден\nВозможно он был удален.");
  EXPECT_EQ(list.topLevelItemCount(), rows - 1);
}

TEST_F(BookFormSearch, ThePopupHidesTheResultsPage) {
  Form->Search(kPlanted.toStdU16String(), stExactPhrase, ssEverywhere);
  ASSERT_TRUE(ResultsShown());
  QMenu* menu = Form->PopupMenu1;
  // The timer is set before the event is sent. If the menu runs its own event loop, sendEvent does
  // not return until the menu closes, and only something already scheduled can act in it.
  // Triggering an action from code does not close the menu, hence the explicit close.
  QTimer::singleShot(50, menu, [menu] {
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* hide = menu->actions()[0];
    EXPECT_EQ(hide->text(), "Скрыть результаты поиска");
    EXPECT_TRUE(hide->isVisible());
    hide->trigger();
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), Form->PageControl->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(Form->PageControl, &event);
  // The wait covers a menu that is shown without blocking as well: it ends as soon as the menu is
  // gone, or fails after two seconds.
  EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));
  QTest::qWait(100);
  EXPECT_FALSE(ResultsShown());
  EXPECT_FALSE(menu->actions()[0]->isVisible() && ResultsShown());
}

// Breaks one of the two planted recipes inside the open book and searches for the planted word.
// The search has to pass over the broken one, still find the other, and show one message although
// four bodies were damaged.
TEST_F(BookFormSearch, AnUnreadableBodyIsNoMatchAndIsReportedOnce) {
  // Every body of the planted recipes destroyed on disk but one's name still found.
  Form->PageControl->setCurrentWidget(Form->TabView);
  const std::int32_t id = Book.PlantedIn[kPlanted][0];
  ASSERT_TRUE(Form->LocateItem(id));
  // Edit and Post enclose the field writes, and LocateItem before them chose the row they go to.
  // Without the Post the search would not be reading a stored change.
  Form->TblRecipes.Edit();
  for (const char* field : {"Descr", "Struct", "Cook", "Comment"}) {
    plat::TByteArrayStream damaged(QByteArrayLiteral("damaged body, not a document"));
    WriteStreamToField(Form->TblRecipes, field, damaged);
  }
  Form->TblRecipes.Post();
  Boxes.Seen.clear();
  Form->Search(kPlanted.toStdU16String(), stExactPhrase, ssEverywhere);
  std::vector<std::int32_t> expected = Book.PlantedIn[kPlanted];
  expected.erase(expected.begin());
  EXPECT_EQ(ResultIDs(), expected);
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Text, "Ошибка чтения файла.\nВозможно файл был поврежден.");
}

// The Stop button is pressed from inside the running search, at a chosen step, and the rows found
// until then must stay on the results page.
TEST_F(BookFormSearch, StopKeepsTheHitsOfTheRowsBeforeIt) {
  // The rows go by ID: the sections, then the recipes. Stop in the step of the fourth
  // recipe leaves the first three, which a search of blanks for all words finds.
  const int sections = int(Book.Items.size()) - kRecipes;
  {
    // With S sections, steps 1 to S are the sections and S + 1 to S + 3 the first three recipes,
    // so S + 4 is the fourth recipe, which is no longer added. Checking Ran separately shows that
    // the press really took place.
    TStepClock clock(sections + 4, [](TVisual& Visual) { QTest::mouseClick(Visual.btnStop, Qt::LeftButton); });
    Form->Search(u" ", stAllWords, ssEverywhere);
    EXPECT_TRUE(clock.Ran());
  }
  const std::vector<std::int32_t> recipes = RecipeIDs();
  EXPECT_EQ(ResultIDs(), std::vector<std::int32_t>(recipes.begin(), recipes.begin() + 3));
  EXPECT_TRUE(ResultsShown());
}

// Compares the dialog's figures with a count over the book's record, then commits an edit.
// Counting goes over the rows of the book, and the commit afterwards must still reach the recipe
// shown and not a row where the count ended.
TEST_F(BookFormSearch, StatisticsCountTheRowsAndTheNextCommitGoesToItsOwnRow) {
  Select(2);
  const std::int32_t shown = Form->ShownItemID();
  std::string numbers, values;
  // The handler is registered before ShowStat, since it has to read the figures and close the
  // dialog while that call is running. The texts are copied out because the dialog may be gone
  // when they are compared. The cast throws if some other window appears.
  Boxes.Then([&](QWidget& Window) {
    auto& dialog = dynamic_cast<TStatForm&>(Window);
    numbers = (dialog.Number1->text() + "/" + dialog.Number2->text()).toStdString();
    values = dialog.MarkValues->text().toStdString();
    dialog.CloseButton->click();
  });
  Form->ShowStat();
  int sections = 0, recipes = 0;
  std::array<int, 5> marks{};
  for (const TTestBookItem& item : Book.Items) {
    if (item.ItemType == biSection) ++sections;
    else {
      ++recipes;
      // A recipe with a mark of 5 or more is counted among the recipes but in none of the five
      // lines, which also keeps the index inside the array.
      if (item.Mark < 5) ++marks[item.Mark];
    }
  }
  EXPECT_EQ(numbers, std::to_string(sections) + "/" + std::to_string(recipes));
  std::string expectedValues;
  // Builds one line per mark from 0 to 4 without a trailing break, so counts of 2, 0, 1, 3, 0 give
  // "2\n0\n1\n3\n0".
  for (int count : marks) expectedValues += (expectedValues.empty() ? "" : "\n") + std::to_string(count);
  EXPECT_EQ(values, expectedValues);

  Form->PageControl->setCurrentWidget(Form->TabEdit);
  Form->NameEdit->setText(QStringLiteral("После статистики"));
  ASSERT_TRUE(Form->PostCurrentItem());
  EXPECT_EQ(StoredRows()[shown].Name, "После статистики");
}

// ---- Printing ----

std::string RunTool(const QString& Program, const QStringList& Arguments) {
  QProcess process;
  process.start(Program, Arguments);
  // The outcome of the wait is not looked at. A tool that is not installed or runs too long gives
  // empty or partial output, and the failure then shows as a wrong page count or title in the
  // test.
  process.waitForFinished(30000);
  return process.readAllStandardOutput().toStdString();
}

// Takes the number after the label in pdfinfo's output; stoi skips the blanks that align the
// column. An absent or unreadable PDF gives no such line and counts as 0 pages.
int PdfPages(const std::string& File) {
  const std::string info = RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(File)});
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

std::string PdfTitle(const std::string& File) {
  const std::string info = RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(File)});
  const std::size_t at = info.find("Title:");
  if (at == std::string::npos) return {};
  // Skips the padding after the label and reads to the end of the line. For an empty title the
  // first character that is not a blank is the line break itself, and the result is empty.
  const std::size_t start = info.find_first_not_of(' ', at + 6);
  return info.substr(start, info.find('\n', start) - start);
}

// The first line of text on each page.
std::vector<std::string> PdfPageMarks(const std::string& File) {
  std::vector<std::string> marks;
  for (int page = 1; page <= PdfPages(File); ++page) {
    const std::string text = RunTool(QStringLiteral("pdftotext"), {"-f", QString::number(page), "-l",
                                                                   QString::number(page), QString::fromStdString(File),
                                                                   "-"});
    const std::size_t mark = text.find("Страница ");
    // The offset is in UTF-8 bytes: eight Cyrillic letters of two bytes each and one space make
    // 17. One character is taken, so the marks work for pages 1 to 9. A page without a mark gives
    // an empty string, which keeps the list as long as the document.
    marks.push_back(mark == std::string::npos ? "" : text.substr(mark + 17, 1));
  }
  return marks;
}

// Adds to the search fixture a printer that writes a PDF and a recipe with three marked pages, so
// a test can read from the file which pages were printed and in what order.
class BookFormPrint : public BookFormSearch {
protected:
  void SetUp() override {
    BookFormSearch::SetUp();
    Host.Printer.setOutputFormat(QPrinter::PdfFormat);
    Host.Printer.setOutputFileName(QString::fromStdString(Pdf));
    // A recipe of three pages, each page marked.
    Select(2);
    Form->PageControl->setCurrentWidget(Form->TabEdit);
    Form->edCook->Clear();
    for (int page = 1; page <= 3; ++page) {
      plat::TRVItem mark = plat::TRVItem::MakeText(0, u"Страница " + QString::number(page).toStdU16String(), 0);
      // Breaks stand before the second and third mark only, which makes three pages out of three
      // items.
      mark.PageBreakBefore = page > 1;
      Form->edCook->AddItem(mark, 0);
    }
    Form->edCook->Format();
    // The document was filled by calls and not by typing, so the flag is set by hand before the
    // switch to the view page.
    Form->isModified = true;
    Form->PageControl->setCurrentWidget(Form->TabView);
    Settle();
  }
  std::string Pdf = Dir.File("печать.pdf");
};

// Each case answers the print dialog differently and reads the page order back from the PDF. Two
// copies of three pages come out as 1 2 3 1 2 3 when collated and as 1 1 2 2 3 3 when not.
TEST_F(BookFormPrint, PrintsTheChosenPagesCopiesAndCollation) {
  struct {
    TPrintChoice::TRange Range;
    int From, To, Copies;
    bool Collate;
    std::vector<std::string> Pages;
  } cases[] = {
      {TPrintChoice::prAllPages, 1, 3, 1, false, {"1", "2", "3"}},
      {TPrintChoice::prPageNums, 2, 3, 1, false, {"2", "3"}},
      {TPrintChoice::prAllPages, 1, 3, 2, true, {"1", "2", "3", "1", "2", "3"}},
      {TPrintChoice::prAllPages, 1, 3, 2, false, {"1", "1", "2", "2", "3", "3"}},
  };
  ASSERT_TRUE(Form->PreparePrinting());
  ASSERT_EQ(Form->RVPrint.PagesCount(), 3);
  for (const auto& c : cases) {
    // The old file is removed before each print, so whatever is read afterwards was written by
    // this case.
    std::remove(Pdf.c_str());
    Host.PrintDialogAnswer = TPrintChoice{c.Range, c.From, c.To, c.Copies, c.Collate};
    Host.Log.clear();
    Form->PrintCurrent();
    EXPECT_EQ(Host.Calls("PrintDialog"), std::vector<std::string>{"PrintDialog: 3"});
    EXPECT_EQ(PdfPageMarks(Pdf), c.Pages);
    EXPECT_EQ(PdfTitle(Pdf), "Рецепт");
  }
  std::remove(Pdf.c_str());
  // Neither a choice of the selection nor a dialog without an answer may print. The file was
  // deleted just before, so its absence proves that nothing was written.
  Host.PrintDialogAnswer = TPrintChoice{TPrintChoice::prSelection, 1, 3, 1, false};
  Form->PrintCurrent();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Pdf)));
  Host.PrintDialogAnswer.reset();
  Form->PrintCurrent();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Pdf)));
}

TEST_F(BookFormPrint, APrinterThatCannotStartSaysSo) {
  Host.Printer.setOutputFileName(QString::fromStdString(Dir.File("no such folder/печать.pdf")));
  Host.PrintDialogAnswer = TPrintChoice{};
  Form->PrintCurrent();
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Text,
            "Ошибка печати: не удалось записать файл \"" + Dir.File("no such folder/печать.pdf") +
                "\": папка не найдена");
  EXPECT_EQ(Boxes.Seen[0].Icon, QMessageBox::Critical);
}

// A disk that fills up while the PDF is written: the PDF already there stays byte for
// byte, and the error box gives the reason in Russian.
TEST_F(BookFormPrint, APdfThatDoesNotFitOnTheDiskLeavesTheOldFileAndSaysWhy) {
  const std::string old = "%PDF an older print that must stay";
  qdb::test::WriteFile(Pdf, old);
  // Counts what lies in the test folder. An equal count before and after shows that no temporary
  // file of the failed print was left behind.
  const auto entries = [&] {
    return std::distance(std::filesystem::directory_iterator(Dir.Path()), std::filesystem::directory_iterator());
  };
  const auto before = entries();
  Host.PrintDialogAnswer = TPrintChoice{};
  {
    // The faults are confined to this block, so that reading the old file and listing the folder
    // afterwards are not disturbed by them.
    qdb::test::FileFaults faults;
    faults.Limit(qdb::test::FileFaults::Call::PWrite, 4096);
    faults.FailFrom(qdb::test::FileFaults::Call::PWrite, ENOSPC, 1, 1000);
    Form->PrintCurrent();
  }
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Text, "Ошибка печати: не удалось записать файл \"" + Pdf + "\": на диске нет места");
  EXPECT_EQ(Boxes.Seen[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(qdb::test::ReadFile(Pdf), old);
  EXPECT_EQ(entries(), before);  // nothing left beside it
}

// Opens the preview twice, leaving it once by Close and once by Print. The dialog answer is ready
// both times, so a print started by mistake on Close would leave a PDF and be noticed.
TEST_F(BookFormPrint, ThePreviewTurnsPagesAndPrintsOnlyByItsPrintButton) {
  Host.PrintDialogAnswer = TPrintChoice{};
  for (bool print : {false, true}) {
    std::remove(Pdf.c_str());
    int minimum = 0, maximum = 0;
    std::string status;
    // The values are copied to variables outside the handler, which runs while PrintPreview is
    // open; its last act is the click that leaves the window.
    Boxes.Then([&, print](QWidget& Window) {
      auto& preview = dynamic_cast<TPrintPreviewForm&>(Window);
      EXPECT_EQ(preview.windowTitle(), "Предварительный просмотр");
      minimum = preview.ScrollBar->minimum();
      maximum = preview.ScrollBar->maximum();
      preview.ScrollBar->setValue(2);
      status = preview.StatusBar->currentMessage().toStdString();
      (print ? preview.btnPrint : preview.btnClose)->click();
    });
    Form->PrintPreview();
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 3);
    EXPECT_EQ(status, "Страница 2 из 3");
    EXPECT_EQ(QFile::exists(QString::fromStdString(Pdf)), print);
  }
}

// ---- Export ----

std::string FileText(const std::string& File) {
  // A file that is missing reads as empty text. A check that something is absent would pass on it,
  // so it needs a check beside it for something that must be present.
  std::ifstream in(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(BookFormSearch, ExportOffersTheCleanedCaptionAndAddsTheExtension) {
  Select(2);
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  // The quotes, the colon and the question mark must go from the offered file name but stay in the
  // exported heading. In HTML the quotes are then written as entities.
  Form->NameEdit->setText(QStringLiteral("Суп \"Харчо\": вариант?"));
  struct {
    std::uint8_t Format;
    const char* Filter;
    const char* Extension;
  } formats[] = {
      {1, "Файлы HTML (*.html,*.htm)|*.html;*.htm|Все файлы (*.*)|*.*", ".html"},
      {2, "RichText (*.rtf)|*.rtf|Все файлы (*.*)|*.*", ".rtf"},
      {3, "Текстовые документы (*.txt)|*.txt|Все файлы (*.*)|*.*", ".txt"},
  };
  for (const auto& f : formats) {
    Host.Log.clear();
    // The answer has no extension, so Export has to add it: out1 becomes out1.html, out2 becomes
    // out2.rtf and out3 becomes out3.txt.
    Host.SaveDialogAnswer = Dir.File("out" + std::to_string(f.Format));
    Form->Export(f.Format);
    EXPECT_EQ(Host.Calls("SaveDialog"),
              std::vector<std::string>{std::string("SaveDialog: ") + f.Filter + " | Суп Харчо вариант | "});
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Host.SaveDialogAnswer + f.Extension))) << f.Extension;
  }
  // The edits went into the view before the export.
  const std::string text = FileText(Dir.File("out3.txt"));
  EXPECT_EQ(text.substr(0, text.find('\n')), "Суп \"Харчо\": вариант?");
  const std::string html = FileText(Dir.File("out1.html"));
  EXPECT_NE(html.find("<title>Суп &quot;Харчо&quot;: вариант?</title>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_EQ(FileText(Dir.File("out2.rtf")).substr(0, 5), "{\\rtf");

  // A cancelled dialog writes nothing.
  Host.SaveDialogAnswer.clear();
  Form->Export(3);
  EXPECT_TRUE(Boxes.Seen.empty());
}

// Exports three links: one to a recipe, one to the web and one with a recipe tag that is no
// number. Only the web link may become an anchor; the others keep their words, without an empty
// href in their place.
TEST_F(BookFormSearch, AnExportedPageKeepsWebLinksAndWritesRecipeLinksAsText) {
  Select(2);
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  Form->edCook->Clear();
  const struct {
    const char16_t* Text;
    const char16_t* Tag;
  } links[] = {{u"Борщ по-домашнему", u"recipe:3"}, {u"Сайт", u"http://example.org/"}, {u"Не число", u"recipe:x"}};
  for (const auto& link : links) {
    plat::TRVItem item = plat::TRVItem::MakeText(0, link.Text, 0);
    item.Tag = link.Tag;
    Form->edCook->AddItem(item, 0);
  }
  Form->edCook->Format();
  Form->isModified = true;
  Host.SaveDialogAnswer = Dir.File("links");
  Form->Export(1);
  const std::string html = FileText(Dir.File("links.html"));
  EXPECT_EQ(html.find("recipe:"), std::string::npos) << html;
  EXPECT_NE(html.find("Борщ по-домашнему"), std::string::npos) << html;
  EXPECT_NE(html.find("Не число"), std::string::npos) << html;
  EXPECT_NE(html.find("<a href=\"http://example.org/\">"), std::string::npos) << html;
  EXPECT_EQ(html.find("<a href=\"\">"), std::string::npos) << html;
  // The view, and the book, keep the link.
  const auto& shown = Form->Viewer->Document().Items;
  // Dropping the recipe links concerns the written page only, so the tag must still be in the
  // document the viewer holds.
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const plat::TRVItem& Item) { return Item.Tag == u"recipe:3"; }));
  EXPECT_TRUE(Boxes.Seen.empty());
}

// The save dialog is answered with the path of the book this window has open. The export must stop
// before touching it, which is checked by the bytes of the file and by the number of rows still
// readable.
TEST_F(BookFormSearch, ExportRefusesABookThatIsOpen) {
  const std::string before = FileBytes();
  Host.SaveDialogAnswer = Path;
  Form->Export(3);
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Caption, "Информация");
  EXPECT_EQ(Boxes.Seen[0].Text, "Файл " + Path + " уже открыт!");
  EXPECT_EQ(Boxes.Seen[0].Icon, QMessageBox::Warning);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(StoredRows().size(), Book.Items.size());
}

TEST_F(BookFormSearch, ExportRefusesABookAnotherProcessHolds) {
  const std::string other = Dir.File("другая.lrx");
  TTestBookOptions options;
  options.Recipes = 2;
  MakeTestBook(other, options);
  for (const char* mode : {"single", "multi"}) {
    SCOPED_TRACE(mode);
    qdb::test::ChildProcess holder = qdb::test::ChildProcess::Start("HoldBookOpen", {other, mode});
    // The child reports only once it holds the book. Without waiting for that line, Export could
    // run first and overwrite a file nobody held yet.
    ASSERT_EQ(holder.ReadLine(), "open");
    std::ifstream in(other, std::ios::binary);
    const std::string before(std::istreambuf_iterator<char>(in), {});
    Boxes.Seen.clear();
    Host.SaveDialogAnswer = other;
    Form->Export(2);
    ASSERT_EQ(Boxes.Seen.size(), 1u);
    EXPECT_EQ(Boxes.Seen[0].Text, "Файл " + other + " уже открыт!");
    EXPECT_EQ(FileText(other), before);
    // This line lets the child finish, and waiting for its exit ends its hold before the next mode
    // starts on the same file.
    holder.WriteLine("done");
    EXPECT_EQ(holder.Wait(), 0);
  }
}

TEST_F(BookFormSearch, HtmlExportWritesItsPicturesBesideIt) {
  // The window is closed first because the book is made anew at the same path. The new one has a
  // picture in every recipe and a single section, so item 1 is the first recipe.
  CloseWindow();
  TTestBookOptions options;
  options.Recipes = 2;
  options.Sections = 1;
  options.SubSections = 0;
  options.PictureEvery = 1;
  Book = MakeTestBook(Path, options);
  ASSERT_GT(Book.Pictures, 0);
  OpenWindow();
  Select(1);
  const std::string folder = Dir.File("html");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  Host.SaveDialogAnswer = folder + "/рецепт.htm";
  Form->Export(1);
  const std::string html = FileText(Host.SaveDialogAnswer);
  EXPECT_NE(html.find("<title>" + Book.Items[1].Name.toStdString() + "</title>"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_NE(html.find("class=\"cp"), std::string::npos);
  QProcess lint;
  lint.start(QStringLiteral("xmllint"), {"--html", "--noout", QString::fromStdString(Host.SaveDialogAnswer)});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
  // Every picture is a file beside the page, named after it, decoding at the size written.
  int pictures = 0;
  for (std::size_t at = html.find("<img"); at != std::string::npos; at = html.find("<img", at + 1)) {
    const std::string tag = html.substr(at, html.find('>', at) - at);
    auto attribute = [&tag](const std::string& Name) {
      // The added 3 covers the space, the equals sign and the opening quote: for width the search
      // text has 5 + 3 = 8 characters. The attribute must be present, as a failed find is not
      // handled.
      const std::size_t start = tag.find(" " + Name + "=\"") + Name.size() + 3;
      return tag.substr(start, tag.find('"', start) - start);
    };
    // The page's name is Cyrillic, so the picture's address is percent-encoded and has to be
    // decoded before it can serve as a file name.
    const std::string source = QUrl::fromPercentEncoding(QByteArray::fromStdString(attribute("src"))).toStdString();
    EXPECT_EQ(source.rfind("рецепт", 0), 0u) << source;
    const QImage image(QString::fromStdString(folder + "/" + source));
    ASSERT_FALSE(image.isNull()) << source;
    EXPECT_EQ(std::to_string(image.width()), attribute("width"));
    EXPECT_EQ(std::to_string(image.height()), attribute("height"));
    ++pictures;
  }
  // Without this the loop could pass by finding no picture at all.
  EXPECT_GT(pictures, 0);
}

TEST_F(BookFormSearch, AFolderRefusingWritesShowsTheWritersErrorAndLeavesNothing) {
  const std::string folder = Dir.File("refusing");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  Host.SaveDialogAnswer = folder + "/out.txt";
  {
    qdb::test::FileFaults faults;
    // The first open is the check for a book held there; the writer's come next.
    faults.FailFrom(qdb::test::FileFaults::Call::Open, EACCES, 2, 3);
    // mkostemp creates its file by itself, so refusing ordinary opens would not stop a writer that
    // goes through a temporary file. Both ways are refused.
    faults.Fail(qdb::test::FileFaults::Call::MkOsTemp, EACCES);
    CatchAtEdge(Form, [this] { Form->Export(3); });
  }
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Text,
            "Не удалось записать файл \"" + Host.SaveDialogAnswer + "\": " + plat::SysErrorMessage(EACCES));
  // The folder was created empty for this test, so anything in it now would be left over from the
  // failed export.
  EXPECT_TRUE(QDir(QString::fromStdString(folder)).isEmpty());
}

}  // namespace
}  // namespace larderix::test
