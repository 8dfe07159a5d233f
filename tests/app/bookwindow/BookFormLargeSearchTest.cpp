// The recipe search over a large generated book with planted words: exactly the
// planted recipes for each case, part and table cell; input sent while the search runs
// changes nothing; Stop keeps the hits of the rows before its step; a damaged body is
// no match and reported once. The book holds 2,000 recipes, or as many as
// LARDERIX_SEARCH_TEST_RECIPES says (50,000 for the full check); it is made once per
// test program and copied for each test.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "app/bookstore/BodyFields.h"
#include "app/bookwindow/BookTreeView.h"
#include "platform/richtext/ByteArrayStream.h"
#include "tests/app/bookwindow/ItemWindow.h"
#include "tests/app/bookwindow/ProgressSteps.h"

namespace larderix::test {
namespace {

constexpr int kLargeBookPlantEvery = 100;
constexpr int kTableEvery = 50;
// The planted words, as written into the bodies, and the body each goes into.
const QString kSorrel = QStringLiteral("щавель");        // "Cook"
const QString kCranberry = QStringLiteral("КлЮквА");     // "Descr"
const QString kLingonberry = QStringLiteral("брусника");  // "Comment"
const QString kBlackberry = QStringLiteral("ежевика");    // "Struct"

int RecipeCount() {
  const char* count = std::getenv("LARDERIX_SEARCH_TEST_RECIPES");
  return count ? std::max(kLargeBookPlantEvery, std::atoi(count)) : 2000;
}

// The book made once for the program, in a folder of its own.
struct TLargeBook {
  qdb::test::TempDir Folder;
  std::string Path = Folder.File("большая.lrx");
  TTestBook Book;
};

const TLargeBook& LargeBook() {
  static const TLargeBook* made = [] {
    auto* large = new TLargeBook;
    TTestBookOptions options;
    options.Recipes = RecipeCount();
    options.Sections = 20;
    options.SubSections = 10;
    options.TableEvery = kTableEvery;
    options.PlantedWords = {kSorrel, kCranberry, kLingonberry, kBlackberry};
    options.PlantedParts = {2, 0, 3, 1};
    options.PlantEvery = kLargeBookPlantEvery;
    large->Book = MakeTestBook(large->Path, options);
    return large;
  }();
  return *made;
}

class BookFormLargeSearch : public ItemWindowTest {
protected:
  void SetUp() override {
    BookWindowTest::SetUp();
    Book = LargeBook().Book;
    std::filesystem::copy_file(LargeBook().Path, Path);
    OpenWindow();
    Form->PageControl->setCurrentWidget(Form->TabView);
  }

  std::vector<std::int32_t> Planted(const QString& Word) { return Book.PlantedIn[Word]; }
  // The recipes holding a table, whose cells read "ячейка 1" to "ячейка 3".
  std::vector<std::int32_t> WithTables() const {
    std::vector<std::int32_t> ids;
    for (const TTestBookItem& item : Book.Items)
      if (item.ItemType == biRecipe && (item.Name.mid(7).toInt() - 1) % kTableEvery == 0) ids.push_back(item.ID);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<std::int32_t> ResultIDs() const {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < Form->SearchResults->topLevelItemCount(); ++i)
      ids.push_back(Form->SearchResults->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return ids;
  }
  std::size_t TreeNodes() const {
    std::size_t nodes = 0;
    for (QTreeWidgetItemIterator it(Form->TreeView); *it; ++it) ++nodes;
    return nodes;
  }
};

std::vector<std::int32_t> Union(const std::vector<std::int32_t>& A, const std::vector<std::int32_t>& B) {
  std::vector<std::int32_t> both;
  std::set_union(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(both));
  return both;
}

TEST_F(BookFormLargeSearch, FindsExactlyThePlantedRecipes) {
  ASSERT_EQ(Planted(kSorrel).size(), std::size_t(RecipeCount() / kLargeBookPlantEvery));
  ASSERT_EQ(WithTables().size(), std::size_t(Book.Tables));
  const std::uint16_t allButDescr = ssName | ssStruct | ssCook | ssComment;
  const struct {
    const char* Title;
    QString Text;
    TSearchType Type;
    std::uint16_t Scope;
    std::vector<std::int32_t> Hits;
  } cases[] = {
      {"lower case planted, upper case sought", QStringLiteral("ЩАВЕЛЬ"), stExactPhrase, ssEverywhere,
       Planted(kSorrel)},
      {"mixed case planted, lower case sought", QStringLiteral("клюква"), stExactPhrase, ssDescr, Planted(kCranberry)},
      {"only the part it is in", QStringLiteral("клюква"), stSomeWord, allButDescr, {}},
      {"words of two parts, some word", kBlackberry + "  " + kLingonberry, stSomeWord, ssEverywhere,
       Union(Planted(kBlackberry), Planted(kLingonberry))},
      {"words of two parts, all words", kBlackberry + " " + kLingonberry, stAllWords, ssEverywhere, {}},
      {"the note", QStringLiteral("Брусника"), stAllWords, ssComment, Planted(kLingonberry)},
      {"a table cell", QStringLiteral("ЯЧЕЙКА 2"), stExactPhrase, ssStruct, WithTables()},
      {"tables only in the ingredients", QStringLiteral("ячейка"), stExactPhrase, ssEverywhere & ~ssStruct, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Title);
    Boxes.Seen.clear();
    Form->Search(c.Text.toStdU16String(), c.Type, c.Scope);
    EXPECT_EQ(ResultIDs(), c.Hits);
    EXPECT_EQ(Boxes.Seen.size(), c.Hits.empty() ? 1u : 0u);
  }
}

// The close request, the delete shortcut and a drop sent while the search runs reach
// nothing; sent afterwards, each acts.
TEST_F(BookFormLargeSearch, InputDuringTheSearchDoesNothing) {
  // The main window's delete command, as its shortcut reaches the window.
  QAction deleteCommand(Form);
  deleteCommand.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  deleteCommand.setShortcutContext(Qt::ApplicationShortcut);
  Form->addAction(&deleteCommand);
  QObject::connect(&deleteCommand, &QAction::triggered, Form, [this] { Form->DeleteCurrent(); });
  Form->TreeView->expandAll();
  Select(1);
  QTreeWidgetItem* dragged = Node(int(Book.Items.size()) - 1);
  QTreeWidgetItem* target = Node(0);
  const auto sendInput = [&] {
    QTest::keyClick(Form->TreeView, Qt::Key_Delete, Qt::ControlModifier);
    QMimeData* data = static_cast<TBookTreeView*>(Form->TreeView)->DragData(dragged);
    const QPoint at = Form->TreeView->visualItemRect(target).center();
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form->TreeView->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form->TreeView->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form->TreeView->viewport(), &drop);
    delete data;
    // The window system's close request, last.
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::sendEvent(Form->windowHandle(), &close);
  };
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
  const std::size_t nodes = TreeNodes();
  QTreeWidgetItem* parent = dragged->parent();
  {
    TStepClock clock(int(Book.Items.size()) / 2, [&](TVisual&) { sendInput(); });
    Form->Search(kSorrel.toStdU16String(), stExactPhrase, ssEverywhere);
    EXPECT_TRUE(clock.Ran());
  }
  EXPECT_EQ(ResultIDs(), Planted(kSorrel));
  EXPECT_TRUE(Boxes.Seen.empty());
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(TreeNodes(), nodes);
  EXPECT_EQ(dragged->parent(), parent);

  // Afterwards the same input acts: the question of the delete (answered No), the
  // move, and the close.
  Settle();
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
  sendInput();
  Settle();
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Caption, "Удаление");
  EXPECT_EQ(dragged->parent(), target);
  EXPECT_FALSE(Form->isVisible());
}

// The tree's delayed change coming due in the middle of the search (the book was just
// opened, or another item chosen) moves nothing under it: every planted recipe is
// listed once, and the item chosen is shown once the search is over.
TEST_F(BookFormLargeSearch, TreeChangeDuringTheSearchListsEveryHitOnce) {
  const std::vector<std::int32_t> planted = Planted(kSorrel);
  {
    TTreeChangeInStep change(*Form, int(Book.Items.size()) / 2, Form->FindNodeByID(planted.front()));
    Form->Search(kSorrel.toStdU16String(), stExactPhrase, ssEverywhere);
    EXPECT_TRUE(change.Ran());
  }
  EXPECT_EQ(ResultIDs(), planted);
  EXPECT_EQ(Form->PageControl->currentWidget(), Form->TabSearch);
  EXPECT_EQ(Form->ShownItemID(), planted.front());
}

TEST_F(BookFormLargeSearch, StopKeepsTheHitsOfTheRowsBeforeItsStep) {
  // The rows go by ID; Stop pressed in step k leaves the hits of rows 1 to k - 1.
  std::vector<std::int32_t> ids;
  for (const TTestBookItem& item : Book.Items) ids.push_back(item.ID);
  std::sort(ids.begin(), ids.end());
  const int step = int(ids.size()) * 2 / 3;
  const std::set<std::int32_t> visited(ids.begin(), ids.begin() + (step - 1));
  std::vector<std::int32_t> expected;
  for (std::int32_t id : Planted(kSorrel))
    if (visited.count(id)) expected.push_back(id);
  ASSERT_FALSE(expected.empty());
  ASSERT_LT(expected.size(), Planted(kSorrel).size());
  {
    TStepClock clock(step, [](TVisual& Visual) { QTest::mouseClick(Visual.btnStop, Qt::LeftButton); });
    Form->Search(kSorrel.toStdU16String(), stExactPhrase, ssEverywhere);
    EXPECT_TRUE(clock.Ran());
  }
  EXPECT_EQ(ResultIDs(), expected);
  EXPECT_EQ(Form->PageControl->currentWidget(), Form->TabSearch);
}

TEST_F(BookFormLargeSearch, ADamagedBodyIsNoMatchAndReportedOnce) {
  // The preparation of the first planted recipe and the note of another one damaged.
  const std::vector<std::int32_t> planted = Planted(kSorrel);
  const std::pair<std::int32_t, const char*> damaged[] = {{planted[0], "Cook"}, {planted[1] + 1, "Comment"}};
  for (const auto& [id, field] : damaged) {
    ASSERT_TRUE(Form->LocateItem(id));
    Form->TblRecipes.Edit();
    plat::TByteArrayStream bytes(QByteArrayLiteral("damaged body, not a document"));
    WriteStreamToField(Form->TblRecipes, field, bytes);
    Form->TblRecipes.Post();
  }
  Form->Search(kSorrel.toStdU16String(), stExactPhrase, ssEverywhere);
  EXPECT_EQ(ResultIDs(), std::vector<std::int32_t>(planted.begin() + 1, planted.end()));
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Text, "Ошибка чтения файла.\nВозможно файл был поврежден.");
}

}  // namespace
}  // namespace larderix::test
