// The book tree built on opening: rows under their parents in Level, SortCode order,
// rows whose parent comes later or is missing at the top level, IDs past 16 bits, the
// nodes' images, the load time in the status line and the top item selected.

#include <QCloseEvent>
#include <QMdiArea>
#include <QMessageBox>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/bookstore/BookDatabase.h"
#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookImages.h"
#include "app/progress/EngineText.h"
#include "app/progress/InputGuard.h"
#include "platform/os/Clock.h"
#include "tests/app/bookstore/OpenBook.h"
#include "tests/app/bookwindow/BookWindowTest.h"
#include "tests/app/bookwindow/ModalScript.h"
#include "tests/support/ManualClock.h"

namespace larderix::test {
namespace {

using BookTree = BookWindowTest;

// WriteBook stores these values as they stand, so a test can name a ParentID that has no row, or a
// Level that disagrees with the parent.
struct TRow {
  std::int32_t ID;
  std::int32_t ParentID;
  int ItemType;
  // For a recipe, marks 0 to 4 give images 2 to 6, since images 0 and 1 are the closed and the
  // open section.
  int Mark;
  const char* Name;
  int Level;
  int SortCode;
};

// A book of exactly these rows, in this insertion order.
void WriteBook(const std::string& Path, const std::vector<TRow>& Rows) {
  // A failed assertion returns from this helper only; the calling test goes on to its next
  // statement.
  ASSERT_TRUE(CreateBookDatabase(Path));
  TOpenBook book(Path);
  book.Open();
  for (const TRow& row : Rows) {
    book.Recipes.Insert();
    book.Recipes.FieldByName("ID")->SetAsInteger(row.ID);
    book.Recipes.FieldByName("ParentID")->SetAsInteger(row.ParentID);
    book.Recipes.FieldByName("ItemType")->SetAsInteger(row.ItemType);
    book.Recipes.FieldByName("Mark")->SetAsInteger(row.Mark);
    book.Recipes.FieldByName("Name")->SetAsString(ToEngineText(QString::fromUtf8(row.Name)));
    book.Recipes.FieldByName("Level")->SetAsInteger(row.Level);
    book.Recipes.FieldByName("SortCode")->SetAsInteger(row.SortCode);
    book.Recipes.Post();
  }
}

// Each node as "caption #ID image", indented by depth.
std::vector<std::string> TreeLines(QTreeWidget& Tree) {
  std::vector<std::string> lines;
  // The iterator visits a parent before its children and siblings from top to bottom, collapsed
  // ones too, so the lines follow the order of the fully opened tree.
  for (QTreeWidgetItemIterator it(&Tree); *it; ++it) {
    // The cast holds only while each item in the tree is a TTreeNode, so a tree with plain
    // QTreeWidgetItems must not be passed in.
    auto* node = static_cast<TTreeNode*>(*it);
    int depth = 0;
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) ++depth;
    // A node one level down with ID 9 and image 2 gives two spaces, its caption and then "#9 2".
    lines.push_back(std::string(std::size_t(depth) * 2, ' ') + node->text(0).toStdString() + " #" +
                    std::to_string(node->Data.ID) + " " + std::to_string(node->ImageIndex()));
  }
  return lines;
}

// Sorted by Level and SortCode, the rows come as 3, 5, then 9, 66000, 70000, 12, 13, then 100000
// and 14. The ties (9 with 66000, 100000 with 14) lie under different parents, so their order
// doesn't show. Row 13 comes before its parent 14 and stays at the top level even once 14 is
// there.
TEST_F(BookTree, RowsStandUnderTheirParentsInLevelAndSortCodeOrder) {
  const std::string path = Dir.File("tree.lrx");
  WriteBook(path, {
                      {5, 0, 0, 0, "Супы", 0, 1},
                      {3, 0, 0, 0, "Выпечка", 0, 0},
                      {70000, 5, 1, 4, "Борщ", 1, 1},
                      {9, 5, 1, 0, "Щи", 1, 0},
                      {66000, 3, 0, 0, "Пироги", 1, 0},
                      {100000, 66000, 1, 2, "С капустой", 2, 0},
                      {12, 77, 1, 1, "Сирота", 1, 5},          // no row 77
                      {13, 14, 1, 3, "Раньше родителя", 1, 6},  // parent read later
                      {14, 0, 0, 0, "Поздний", 2, 0},
                  });
  TBookForm form(Host);
  form.Open(path);
  EXPECT_EQ(TreeLines(*form.TreeView), (std::vector<std::string>{
                                           "Выпечка #3 0",
                                           "  Пироги #66000 0",
                                           "    С капустой #100000 4",
                                           "Супы #5 0",
                                           "  Щи #9 2",
                                           "  Борщ #70000 6",
                                           "Сирота #12 3",
                                           "Раньше родителя #13 5",
                                           "Поздний #14 0",
                                       }));
  // The large IDs would collapse if cut to 16 bits: 70000 would become 4464 and 66000 would become
  // 464.
  for (std::int32_t id : {3, 5, 9, 12, 13, 14, 66000, 70000, 100000}) {
    TTreeNode* node = form.FindNodeByID(id);
    ASSERT_NE(node, nullptr) << id;
    EXPECT_EQ(node->Data.ID, id);
  }
  // 77 is named as a parent but has no row, and 0 is the ParentID of top rows; neither may yield a
  // node.
  EXPECT_EQ(form.FindNodeByID(77), nullptr);
  EXPECT_EQ(form.FindNodeByID(0), nullptr);
  EXPECT_EQ(form.NodeList.Count(), 9);
  // Starting from 0 with a strict comparison demands positive IDs in rising order with no
  // duplicates.
  std::int32_t previous = 0;
  for (const auto& [id, node] : form.NodeList.List) {
    EXPECT_LT(previous, id);
    EXPECT_EQ(node->Data.ID, id);
    previous = id;
  }
}

TEST_F(BookTree, SectionsShowWhetherTheyAreOpen) {
  const std::string path = Dir.File("tree.lrx");
  WriteBook(path, {{1, 0, 0, 0, "Раздел", 0, 0}, {2, 1, 1, 3, "Рецепт", 1, 0}, {3, 0, 1, 7, "Без оценки", 0, 1}});
  TBookForm form(Host);
  form.Open(path);
  TTreeNode* section = form.FindNodeByID(1);
  EXPECT_EQ(section->ImageIndex(), 0);
  section->setExpanded(true);
  EXPECT_EQ(section->ImageIndex(), 1);
  // QIcon has no equality operator. Equal cache keys mean the node's icon shares its contents with
  // the one TreeViewImage returns, not merely that the two look alike.
  EXPECT_EQ(section->data(0, Qt::DecorationRole).value<QIcon>().cacheKey(), TreeViewImage(1).cacheKey());
  EXPECT_EQ(form.FindNodeByID(2)->data(0, Qt::DecorationRole).value<QIcon>().cacheKey(),
            TreeViewImage(5).cacheKey());
  // A rating outside 0..4 shows no picture.
  EXPECT_TRUE(form.FindNodeByID(3)->data(0, Qt::DecorationRole).value<QIcon>().isNull());
}

// A clock at 0 for its first reading and at Later for every one after it.
class SteppingClock : public plat::TClock {
public:
  // SetClock hands back the clock it replaces. FPrevious is declared last, so FNow and FLater are
  // already set when this clock is installed.
  explicit SteppingClock(std::uint64_t Later) : FLater(Later), FPrevious(plat::SetClock(this)) {}
  ~SteppingClock() override { plat::SetClock(FPrevious); }
  // The exchange returns the old FNow and stores FLater: with Later = 2007 the readings are 0,
  // 2007, 2007 and so on.
  std::uint64_t TickCount() override { return std::exchange(FNow, FLater); }
  void Sleep(std::uint32_t) override {}
  plat::TDateTime LocalNow() override { return 0; }

private:
  std::uint64_t FNow = 0;
  std::uint64_t FLater;
  plat::TClock* FPrevious;
};

// 2007 and 1005 need the milliseconds padded with zeros (2.007, not 2.7), 340 needs a leading zero
// second, and 12000 keeps its three zeros.
TEST_F(BookTree, TheLoadTimeIsWrittenWithItsMilliseconds) {
  const std::string path = Dir.File("tree.lrx");
  WriteBook(path, {{1, 0, 1, 0, "Один", 0, 0}});
  for (const auto& [ms, text] : std::vector<std::pair<std::uint64_t, std::string>>{
           {2007, "Файл загружен за 2.007 секунд"},
           {1005, "Файл загружен за 1.005 секунд"},
           {340, "Файл загружен за 0.340 секунд"},
           {12000, "Файл загружен за 12.000 секунд"}}) {
    TBookForm form(Host);
    {
      // Installed only after the form is built, because any earlier reading would use up the
      // single 0 and the measured time would come out as 0. The block puts the previous clock back
      // before the next round.
      SteppingClock clock(ms);
      form.Open(path);
    }
    EXPECT_EQ(Host.StatusText, text);
  }
}

TEST_F(BookTree, TheTopItemIsSelectedAndItsRowLocated) {
  const std::string path = Dir.File("tree.lrx");
  // Row 41 is inserted last and has the higher ID but the lower SortCode, so only sorting can
  // bring it to the top.
  WriteBook(path, {{40, 0, 1, 2, "Второй", 0, 1}, {41, 0, 0, 0, "Первый", 0, 0}});
  TBookForm form(Host);
  form.Open(path);
  EXPECT_EQ(form.TreeView->currentItem(), form.TreeView->topLevelItem(0));
  // The selection is there as soon as Open returns, while the table is checked only after three
  // change delays, which leaves a slow timer some room.
  QTest::qWait(3 * TBookForm::kChangeDelayMS);
  EXPECT_EQ(form.TblRecipes.FieldByName("ID")->AsInteger(), 41);
  EXPECT_TRUE(form.PageControl->isTabVisible(form.PageControl->indexOf(form.TabEdit)));
}

// Rows of a list that fail to be read from row FailAt on.
class FailingRows : public TTreeRowSource {
public:
  FailingRows(std::vector<TTreeRow> Rows, std::size_t FailAt) : FRows(std::move(Rows)), FFailAt(FailAt) {}
  // Counts the unreadable rows too, so the loader is promised four rows and gets three.
  int Count() override { return int(FRows.size()); }
  bool Eof() override { return FIndex >= FRows.size(); }
  TTreeRow Row() override {
    // Row doesn't advance, so the failure comes back on each call until Next is called. With
    // FailAt 3, indexes 0 to 2 are read and index 3 throws.
    if (FIndex >= FFailAt) throw plat::Exception("Record page is damaged - Native error: 10123");
    return FRows[FIndex];
  }
  void Next() override { ++FIndex; }

private:
  std::vector<TTreeRow> FRows;
  std::size_t FFailAt;
  std::size_t FIndex = 0;
};

TEST_F(BookTree, AnErrorWhileReadingTheRowsKeepsTheNodesMadeSoFar) {
  TBookForm form(Host);
  FailingRows rows({{1, 0, biSection, 0, "Раздел"}, {2, 1, biRecipe, 1, "Первый"}, {3, 1, biRecipe, 2, "Второй"},
                    {4, 0, biRecipe, 3, "Третий"}},
                   3);
  TModalScript boxes;
  // The answer has to be arranged before LoadTree, because the error box appears inside that call.
  boxes.Press("OK");
  form.LoadTree(rows);
  ASSERT_EQ(boxes.Seen.size(), 1u);
  EXPECT_EQ(boxes.Seen[0].Caption, "Ларедикс 0.7.4");
  EXPECT_EQ(boxes.Seen[0].Text, "Record page is damaged - Native error: 10123");
  EXPECT_EQ(boxes.Seen[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(TreeLines(*form.TreeView),
            (std::vector<std::string>{"Раздел #1 0", "  Первый #2 3", "  Второй #3 4"}));
  // The error path must release the guard as well, or the window would go on refusing input after
  // the box is closed.
  EXPECT_FALSE(TInputGuard::Active());
}

// Rows that run Poke while the third row is read, the load's events passing by.
class PokingRows : public TTreeRowSource {
public:
  PokingRows(std::vector<TTreeRow> Rows, std::function<void()> Poke) : FRows(std::move(Rows)), FPoke(std::move(Poke)) {}
  int Count() override { return int(FRows.size()); }
  bool Eof() override { return FIndex >= FRows.size(); }
  TTreeRow Row() override {
    // Poke runs before the row is returned, so the loader is still in the middle of its loop, with
    // two rows read and two to come.
    if (FIndex == 2) FPoke();
    return FRows[FIndex];
  }
  void Next() override { ++FIndex; }

private:
  std::vector<TTreeRow> FRows;
  std::function<void()> FPoke;
  std::size_t FIndex = 0;
};

TEST_F(BookTree, InputDuringALoadIsRefusedAndWorksAfterwards) {
  qdb::test::ManualClock clock;
  QMdiArea area;
  // Created with new because addSubWindow places the form in a subwindow owned by the area, which
  // deletes it at the end of the test.
  auto* form = new TBookForm(Host);
  area.addSubWindow(form);
  area.resize(700, 500);
  area.show();
  // The click needs laid-out item rectangles and the close event needs a native window handle, so
  // both wait for the window to be exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  const std::vector<TTreeRow> rows = {{1, 0, biRecipe, 0, "Один"}, {2, 0, biRecipe, 0, "Два"},
                                      {3, 0, biRecipe, 0, "Три"}, {4, 0, biRecipe, 0, "Четыре"}};
  auto clickSecond = [form] {
    QTreeWidgetItem* second = form->TreeView->topLevelItem(1);
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // tree widget itself.
    QTest::mouseClick(form->TreeView->viewport(), Qt::LeftButton, {},
                      form->TreeView->visualItemRect(second).center());
  };
  // Starts as true, and a new event counts as accepted, so a false at the end proves both that
  // Poke ran and that the close was turned down.
  bool closeAccepted = true;
  PokingRows poking(rows, [&] {
    // Gives clickSecond a second item to hit, however many nodes the load has attached by then.
    form->TreeView->addTopLevelItems({new QTreeWidgetItem({QStringLiteral("a")}),
                                      new QTreeWidgetItem({QStringLiteral("b")})});
    clickSecond();
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::sendEvent(area.windowHandle(), &close);
    closeAccepted = close.isAccepted();
    // Moves the manual clock on by a second, so that time passes for the load while it is still
    // reading.
    clock.Now += 1000;
  });
  form->LoadTree(poking);
  EXPECT_FALSE(closeAccepted);
  EXPECT_TRUE(area.isVisible());
  EXPECT_EQ(form->TreeView->currentItem(), nullptr);
  // The same click now selects the item, which shows that the earlier one had no effect because of
  // the load and not because it missed.
  clickSecond();
  EXPECT_EQ(form->TreeView->currentItem(), form->TreeView->topLevelItem(1));
}

TEST_F(BookTree, AnEmptyBookHasNoSelection) {
  const std::string path = Dir.File("empty.lrx");
  ASSERT_TRUE(CreateBookDatabase(path));
  TBookForm form(Host);
  form.Open(path);
  EXPECT_EQ(form.TreeView->topLevelItemCount(), 0);
  EXPECT_EQ(form.TreeView->currentItem(), nullptr);
  // rfind from position 0 is a starts-with check; the seconds are left out because they come from
  // the real clock. The line is written even when there are no rows.
  EXPECT_EQ(Host.StatusText.rfind("Файл загружен за ", 0), 0u);
}

}  // namespace
}  // namespace larderix::test
