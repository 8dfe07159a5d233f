// The structure commands: each changes the tree and writes exactly the rows that place
// it, so that the book reopened shows the same tree with every sibling list numbered
// from 0 and every "Level" the node's depth; the selection and the open sections stay;
// a command whose rows cannot be written leaves the tree and the file as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QUrl>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>

#include "app/bookstore/BookStyles.h"
#include "app/bookwindow/BookTreeView.h"
#include "app/dialogs/PrintPreviewForm.h"
#include "app/dialogs/SearchForm.h"
#include "app/dialogs/SortForm.h"
#include "app/progress/EngineText.h"
#include "tests/app/bookstore/OpenBook.h"
#include "tests/app/bookwindow/ItemWindow.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"

namespace larderix::test {
namespace {

using qdb::test::ChildProcess;
using qdb::test::FileFaults;

// One row's place in the tree as the file holds it.
struct TPlace {
  std::int32_t ParentID = 0;
  int Level = 0;
  int SortCode = 0;
  std::string Name;
  bool operator==(const TPlace&) const = default;
};

// The tree as lines: the depth in blanks, the caption.
std::string Shape(QTreeWidget& Tree) {
  std::string shape;
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* List, int Depth) {
    for (int i = 0; i < List->childCount(); ++i) {
      shape += std::string(std::size_t(Depth) * 2, ' ') + List->child(i)->text(0).toStdString() + "\n";
      walk(List->child(i), Depth + 1);
    }
  };
  walk(Tree.invisibleRootItem(), 0);
  return shape;
}

// The captions of the open sections.
std::set<std::string> Expanded(QTreeWidget& Tree) {
  std::set<std::string> open;
  for (QTreeWidgetItemIterator it(&Tree); *it; ++it)
    if ((*it)->isExpanded() && NodeDataOf(*it)->ItemType == biSection) open.insert((*it)->text(0).toStdString());
  return open;
}

class BookFormStructure : public ItemWindowTest {
protected:
  void SetUp() override {
    BookWindowTest::SetUp();
    MakeBook(2, 1, 6);
    // 0 Раздел 1, 1 Подраздел 1.1, 2-4 its recipes, 5 Раздел 2, 6 Подраздел 2.1, 7-9 its recipes.
    OpenWindow();
  }

  // Closes the window and makes the book anew with these counts.
  void MakeBook(int Sections, int SubSections, int Recipes) {
    CloseWindow();
    TTestBookOptions options;
    options.Sections = Sections;
    options.SubSections = SubSections;
    options.Recipes = Recipes;
    Book = MakeTestBook(Path, options);
  }

  std::map<std::int32_t, TPlace> StoredPlaces() {
    CloseWindow();
    std::map<std::int32_t, TPlace> places;
    TOpenBook book(Path, "Places");
    book.Open();
    for (book.Recipes.First(); !book.Recipes.Eof(); book.Recipes.Next())
      places[book.Recipes.FieldByName("ID")->AsInteger()] =
          TPlace{book.Recipes.FieldByName("ParentID")->AsInteger(), book.Recipes.FieldByName("Level")->AsInteger(),
                 book.Recipes.FieldByName("SortCode")->AsInteger(),
                 EngineText(book.Recipes.FieldByName("Name")->AsString()).toStdString()};
    return places;
  }

  // Closes the window, checks the rows against the tree it showed and reopens the
  // book: the same tree.
  void ExpectStoredAsShown() {
    const std::string shape = Shape(*Form->TreeView);
    std::map<std::int32_t, std::pair<std::int32_t, std::pair<int, int>>> shown;  // ID: parent, level, index
    std::function<void(QTreeWidgetItem*, std::int32_t, int)> walk = [&](QTreeWidgetItem* List, std::int32_t ParentID,
                                                                          int Depth) {
      for (int i = 0; i < List->childCount(); ++i) {
        const TNodeData* data = NodeDataOf(List->child(i));
        shown[data->ID] = {ParentID, {Depth, i}};
        EXPECT_EQ(data->ParentID, ParentID) << List->child(i)->text(0).toStdString();
        walk(List->child(i), data->ID, Depth + 1);
      }
    };
    walk(Form->TreeView->invisibleRootItem(), 0, 0);
    const std::map<std::int32_t, TPlace> places = StoredPlaces();
    EXPECT_EQ(places.size(), shown.size());
    for (const auto& [id, place] : places) {
      SCOPED_TRACE(place.Name);
      ASSERT_TRUE(shown.count(id));
      EXPECT_EQ(place.ParentID, shown[id].first);
      EXPECT_EQ(place.Level, shown[id].second.first);
      EXPECT_EQ(place.SortCode, shown[id].second.second);
    }
    OpenWindow();
    EXPECT_EQ(Shape(*Form->TreeView), shape);
  }

  TBookTreeView& Tree() { return static_cast<TBookTreeView&>(*Form->TreeView); }

  // A drag of Data entering the tree and moving to the point, then dropped there
  // when accepted; whether the tree accepted it.
  bool Drop(QMimeData* Data, const QPoint& Point, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QWidget* viewport = Form->TreeView->viewport();
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(Point, actions, Data, Qt::LeftButton, Modifiers);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(Point, actions, Data, Qt::LeftButton, Modifiers);
    QApplication::sendEvent(viewport, &move);
    if (!enter.isAccepted() || !move.isAccepted()) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(viewport, &leave);
      delete Data;
      return false;
    }
    EXPECT_EQ(move.dropAction(), Modifiers & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
    QDropEvent drop(QPointF(Point), actions, Data, Qt::LeftButton, Modifiers);
    QApplication::sendEvent(viewport, &drop);
    delete Data;
    Settle();
    return true;
  }

  QPoint PointOf(int Index) { return Form->TreeView->visualItemRect(Node(Index)).center(); }
  QPoint BelowTheLast() { return QPoint(10, Form->TreeView->viewport()->height() - 5); }
};

TEST_F(BookFormStructure, NewItemsGoWhereTheSelectionSaysAndOpenForEditing) {
  struct TCase {
    const char* Name;
    int Selected;  // -1: nothing selected
    std::function<void(TBookForm&)> Command;
    int Parent;  // the index of the new item's parent, -1: the top level
    const char* Caption;
  };
  const TCase cases[] = {
      {"section, nothing selected", -1, [](TBookForm& F) { F.NewSection(); }, -1, "Новый раздел"},
      {"recipe, nothing selected", -1, [](TBookForm& F) { F.NewRecipe(); }, -1, "Новый рецепт"},
      {"section on a recipe", 3, [](TBookForm& F) { F.NewSection(); }, 1, "Новый раздел"},
      {"sub-section on a section", 1, [](TBookForm& F) { F.NewSubSection(); }, 1, "Новый раздел"},
      {"section on a section", 1, [](TBookForm& F) { F.NewSection(); }, 0, "Новый раздел"},
      {"recipe on a recipe", 8, [](TBookForm& F) { F.NewRecipe(); }, 6, "Новый рецепт"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Form->TreeView->setCurrentItem(c.Selected < 0 ? nullptr : Node(c.Selected));
    Settle();
    c.Command(*Form);
    Settle();
    QTreeWidgetItem* made = Form->TreeView->currentItem();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->text(0).toStdString(), c.Caption);
    QTreeWidgetItem* list = c.Parent < 0 ? Form->TreeView->invisibleRootItem() : Node(c.Parent);
    EXPECT_EQ(list->indexOfChild(made), list->childCount() - 1);
    EXPECT_EQ(Form->PageControl->currentWidget(), Form->TabEdit);
    EXPECT_EQ(Form->NameEdit->selectedText().toStdString(), c.Caption);
    EXPECT_EQ(Form->ShownItemID(), NodeDataOf(made)->ID);
  }
  // On a top-level recipe a sub-section and a recipe go to the top level too.
  const int topLevel = Form->TreeView->topLevelItemCount();
  Form->TreeView->setCurrentItem(Form->TreeView->topLevelItem(3));
  ASSERT_EQ(NodeDataOf(Form->TreeView->currentItem())->ItemType, biRecipe);
  Form->NewSubSection();
  Form->TreeView->setCurrentItem(Form->TreeView->topLevelItem(3));
  Form->NewRecipe();
  Settle();
  EXPECT_EQ(Form->TreeView->topLevelItemCount(), topLevel + 2);
  EXPECT_TRUE(Boxes.Seen.empty());
  ExpectStoredAsShown();
}

TEST_F(BookFormStructure, ANewRecipeTypesInItsPartsStyles) {
  Select(1);
  Form->NewRecipe();
  // The tree's delayed change does not show the item again.
  QTest::qWait(3 * TBookForm::kChangeDelayMS);
  EXPECT_EQ(Form->NameEdit->selectedText().toStdString(), "Новый рецепт");
  Form->PageControl1->setCurrentWidget(Form->SheetIngredients);
  Form->edStruct->setFocus();
  TypeText(Form->edStruct, QStringLiteral("мука"));
  const plat::TRVDocument& typed = Form->edStruct->Document();
  ASSERT_FALSE(typed.Items.empty());
  EXPECT_EQ(typed.Items[0].StyleNo, FindOrAddTextStyle(Form->rvStyle, *Config->stStruct.Font));
  EXPECT_EQ(TextOf(*Form->edStruct), "мука");
}

TEST_F(BookFormStructure, DeleteAsksAndRemovesExactlyTheSubtree) {
  const auto before = StoredPlaces();
  OpenWindow();
  Select(0);
  Boxes.Press("Нет");
  Form->DeleteCurrent();
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Caption, "Удаление");
  EXPECT_EQ(Boxes.Seen[0].Text, "Удалить \"Раздел 1\"?");
  EXPECT_EQ(Boxes.Seen[0].Icon, QMessageBox::Question);
  EXPECT_EQ(Boxes.Seen[0].Buttons, (QStringList{"Да", "Нет"}));
  EXPECT_EQ(StoredPlaces().size(), before.size());

  OpenWindow();
  Select(0);
  Boxes.Press("Да");
  Form->DeleteCurrent();
  Settle();
  // The tree selects the next section, and that is what the window shows.
  ASSERT_NE(Form->TreeView->currentItem(), nullptr);
  EXPECT_EQ(Form->ShownItemID(), NodeDataOf(Form->TreeView->currentItem())->ID);
  EXPECT_EQ(Form->NameEdit->text().toStdString(), Form->TreeView->currentItem()->text(0).toStdString());
  EXPECT_EQ(Form->NodeList.Count(), 5);
  ExpectStoredAsShown();
  auto after = StoredPlaces();
  std::map<std::int32_t, TPlace> expected = before;
  for (int gone = 0; gone < 5; ++gone) expected.erase(Book.Items[std::size_t(gone)].ID);
  ASSERT_EQ(after.size(), expected.size());
  for (const auto& [id, place] : expected) EXPECT_EQ(after[id].Name, place.Name);
  // The section left is the first of the top level now.
  EXPECT_EQ(after[Book.Items[5].ID].SortCode, 0);
}

TEST_F(BookFormStructure, MovesKeepTheSelectionAndTheOpenSections) {
  Form->TreeView->expandAll();
  Select(2);
  EXPECT_FALSE(Form->isCanMoveUp());
  EXPECT_TRUE(Form->isCanMoveDown());
  Select(4);
  EXPECT_TRUE(Form->isCanMoveUp());
  EXPECT_FALSE(Form->isCanMoveDown());
  const auto open = Expanded(*Form->TreeView);
  Form->MoveActiveUp();
  Form->MoveActiveUp();
  Settle();
  EXPECT_EQ(Node(1)->indexOfChild(Node(4)), 0);
  EXPECT_EQ(Form->TreeView->currentItem(), Node(4));
  EXPECT_EQ(Form->ShownItemID(), Book.Items[4].ID);
  EXPECT_EQ(Expanded(*Form->TreeView), open);
  Select(5);
  Form->MoveActiveUp();
  Settle();
  EXPECT_EQ(Form->TreeView->indexOfTopLevelItem(Node(5)), 0);
  EXPECT_EQ(Expanded(*Form->TreeView), open);
  EXPECT_EQ(Form->TreeView->currentItem(), Node(5));
  ExpectStoredAsShown();
}

TEST_F(BookFormStructure, DropsMoveIntoTheSectionUnderTheMouse) {
  // Another book window of this process, over a copy of the book.
  const std::string otherPath = Dir.File("другая.lrx");
  TTestBookOptions options;
  options.Recipes = 2;
  options.Sections = 1;
  options.SubSections = 0;
  MakeTestBook(otherPath, options);
  struct TCase {
    const char* Name;
    int Dragged;
    std::function<QPoint()> Point;
    bool FromOtherBook = false;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    int NewParent = -2;  // -1 the top level, -2 nothing moves
  };
  const TCase cases[] = {
      {"on itself", 1, [this] { return PointOf(1); }},
      {"on its own sub-section", 0, [this] { return PointOf(1); }},
      {"on a recipe", 2, [this] { return PointOf(8); }, false, Qt::NoModifier, 6},
      {"below the last node", 3, [this] { return BelowTheLast(); }, false, Qt::NoModifier, -1},
      {"with Ctrl", 6, [this] { return PointOf(1); }, false, Qt::ControlModifier, 1},
      {"from another book", 0, [this] { return PointOf(6); }, true},
  };
  CloseWindow();
  const std::string pristine = FileBytes();
  const auto pristinePlaces = StoredPlaces();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CloseWindow();
    RestoreFile(pristine);
    OpenWindow();
    Form->TreeView->expandAll();
    const std::string shape = Shape(*Form->TreeView);
    const auto open = Expanded(*Form->TreeView);
    Select(c.Dragged);
    QMimeData* data = nullptr;
    std::unique_ptr<TBookForm> other;
    if (c.FromOtherBook) {
      other = std::make_unique<TBookForm>(Host);
      other->setAttribute(Qt::WA_DeleteOnClose, false);
      other->Open(otherPath);
      data = static_cast<TBookTreeView*>(other->TreeView)->DragData(other->TreeView->topLevelItem(0));
    } else {
      data = Tree().DragData(Node(c.Dragged));
    }
    EXPECT_TRUE(Drop(data, c.Point(), c.Modifiers));
    if (other) other->close();
    other.reset();
    if (c.NewParent == -2) {
      EXPECT_EQ(Shape(*Form->TreeView), shape);
      EXPECT_EQ(StoredPlaces(), pristinePlaces);
      continue;
    }
    QTreeWidgetItem* list = c.NewParent < 0 ? Form->TreeView->invisibleRootItem() : Node(c.NewParent);
    EXPECT_EQ(list->indexOfChild(Node(c.Dragged)), list->childCount() - 1);
    EXPECT_EQ(Form->TreeView->currentItem(), Node(c.Dragged));
    EXPECT_EQ(Expanded(*Form->TreeView), open);
    ExpectStoredAsShown();
  }
  EXPECT_TRUE(Boxes.Seen.empty());
}

TEST_F(BookFormStructure, FilesAndTextAreRefused) {
  auto* files = new QMimeData;
  files->setUrls({QUrl::fromLocalFile(QString::fromStdString(Path))});
  EXPECT_FALSE(Drop(files, PointOf(0)));
  auto* text = new QMimeData;
  text->setText(QStringLiteral("Раздел 1"));
  EXPECT_FALSE(Drop(text, PointOf(0)));
  // The tree's own type from another process.
  auto* foreign = new QMimeData;
  foreign->setData(QString::fromLatin1(TBookTreeView::kMimeType), "1 DB1 1");
  EXPECT_FALSE(Drop(foreign, PointOf(0)));
}

TEST_F(BookFormStructure, SiblingsLeftBehindAreRenumberedToo) {
  // Four children: the first dragged out, then the last moved up.
  Form->TreeView->expandAll();
  Select(6);
  Form->NewRecipe();
  Settle();
  ASSERT_EQ(Node(6)->childCount(), 4);
  QTreeWidgetItem* first = Node(6)->child(0);
  Form->TreeView->setCurrentItem(first);
  Settle();
  EXPECT_TRUE(Drop(Tree().DragData(first), PointOf(1)));
  Form->TreeView->setCurrentItem(Node(6)->child(2));
  Settle();
  Form->MoveActiveUp();
  Settle();
  ExpectStoredAsShown();
}

// A drag held near the tree's top or bottom edge scrolls the tree that way, as the
// tree's own edge scrolling does while a drag is over it; in the middle it stays.
TEST_F(BookFormStructure, ADragNearAnEdgeScrollsTheTree) {
  MakeBook(2, 1, 100);
  OpenWindow();
  Form->TreeView->expandAll();
  QWidget* viewport = Form->TreeView->viewport();
  QScrollBar* scroll = Form->TreeView->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);
  std::unique_ptr<QMimeData> data(Tree().DragData(Node(2)));
  const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
  const QPoint middle = viewport->rect().center();
  QDragEnterEvent enter(middle, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  ASSERT_TRUE(enter.isAccepted());
  const auto moveTo = [&](const QPoint& Point) {
    QDragMoveEvent move(Point, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(move.isAccepted());
  };

  moveTo(middle);
  QTest::qWait(300);
  EXPECT_EQ(scroll->value(), 0);
  moveTo(QPoint(middle.x(), viewport->height() - 3));
  EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->value() > 0; }, 3000));
  moveTo(middle);
  QTest::qWait(200);
  const int scrolled = scroll->value();
  QTest::qWait(300);
  EXPECT_EQ(scroll->value(), scrolled);
  moveTo(QPoint(middle.x(), 2));
  EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->value() < scrolled; }, 3000));

  QDragLeaveEvent leave;
  QApplication::sendEvent(viewport, &leave);
  // Nothing moved.
  EXPECT_EQ(Node(2)->parent(), Node(1));
}

QTreeWidgetItem* ItemCaptioned(QTreeWidget& Tree, const QString& Caption) {
  const QList<QTreeWidgetItem*> found = Tree.findItems(Caption, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

TEST_F(BookFormStructure, SortOrdersEachScope) {
  // Two recipes named alike (ratings 1 and 4), a section after recipes, the top level
  // out of order.
  Form->TreeView->expandAll();
  Select(6);
  Form->NewRecipe();
  Form->NameEdit->setText(QStringLiteral("рецепт 2"));
  Form->MarkCombo->setCurrentIndex(4);
  Form->NewSubSection();
  Form->NameEdit->setText(QStringLiteral("Я раздел"));
  Select(5);
  Form->NewRecipe();
  Form->NameEdit->setText(QStringLiteral("А рецепт"));
  Select(5);
  Form->MoveActiveUp();
  const std::string unsorted2 = "    Рецепт 2\n    Рецепт 4\n    Рецепт 6\n    рецепт 2\n    Я раздел\n";
  const std::string byName2 = "    Я раздел\n    рецепт 2\n    Рецепт 2\n    Рецепт 4\n    Рецепт 6\n";
  const std::string byMark2 = "    Я раздел\n    рецепт 2\n    Рецепт 4\n    Рецепт 2\n    Рецепт 6\n";
  const std::string byName1 = "Раздел 1\n  Подраздел 1.1\n    Рецепт 1\n    Рецепт 3\n    Рецепт 5\n";
  const std::string byMark1 = "Раздел 1\n  Подраздел 1.1\n    Рецепт 5\n    Рецепт 3\n    Рецепт 1\n";
  const auto section2 = [](const std::string& Children) {
    return "Раздел 2\n  Подраздел 2.1\n" + Children + "  А рецепт\n";
  };
  EXPECT_EQ(Shape(*Form->TreeView), section2(unsorted2) + byName1);
  CloseWindow();
  const std::string pristine = FileBytes();
  struct TCase {
    int Scope;
    bool ByMark;
    const char* Selected;  // nullptr: nothing selected
    std::string Shape;
  };
  const TCase cases[] = {
      {0, false, "Подраздел 2.1", byName1 + section2(byName2)},
      {0, true, nullptr, byMark1 + section2(byMark2)},
      {1, true, "Подраздел 2.1", section2(byMark2) + byName1},
      {1, false, nullptr, byName1 + section2(unsorted2)},
      {2, false, "А рецепт", section2(byName2) + byName1},
      {2, true, nullptr, byMark1 + section2(byMark2)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Scope << " " << c.ByMark << " " << (c.Selected ? c.Selected : "-"));
    CloseWindow();
    RestoreFile(pristine);
    OpenWindow();
    Form->TreeView->expandAll();
    Form->TreeView->setCurrentItem(c.Selected ? ItemCaptioned(*Form->TreeView, QString::fromUtf8(c.Selected))
                                              : nullptr);
    Settle();
    QTreeWidgetItem* selected = Form->TreeView->currentItem();
    const auto open = Expanded(*Form->TreeView);
    Host.Log.clear();
    Boxes.Then([&](QWidget& Window) {
      auto& dialog = dynamic_cast<TSortForm&>(Window);
      dialog.ComboBox1->setCurrentIndex(c.Scope);
      (c.ByMark ? dialog.RadioButton2 : dialog.RadioButton1)->setChecked(true);
      QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    });
    Form->Sort();
    Settle();
    EXPECT_EQ(Host.Calls("StatusText"), (std::vector<std::string>{"StatusText: Сортировка...",
                                                                   "StatusText: Сортировка закончена"}));
    Host.Log.clear();
    EXPECT_EQ(Shape(*Form->TreeView), c.Shape);
    EXPECT_EQ(Form->TreeView->currentItem(), selected);
    EXPECT_EQ(Expanded(*Form->TreeView).size(), open.size());
    ExpectStoredAsShown();
  }
  // Cancelled: nothing changes.
  Boxes.Then([](QWidget& Window) { QTest::mouseClick(dynamic_cast<TSortForm&>(Window).CancelButton, Qt::LeftButton); });
  const std::string before = Shape(*Form->TreeView);
  Host.Log.clear();
  Form->Sort();
  EXPECT_EQ(Shape(*Form->TreeView), before);
  EXPECT_TRUE(Host.Calls("StatusText").empty());
}

// A failed commit: the error box with the engine's message, the tree as it was
// (selection and open sections too), the rows as they were. A book open read-only
// refuses a drop before anything is written, and says nothing.
TEST_F(BookFormStructure, AFailedWriteLeavesTreeAndRows) {
  MakeBook(2, 0, 2000);
  // 0 Раздел 1, its recipes, Раздел 2 (a section of 1,000 recipes), its recipes.
  const int second = 1001;
  ASSERT_EQ(Book.Items[std::size_t(second)].Name.toStdString(), "Раздел 2");
  const std::string pristine = FileBytes();
  const auto pristinePlaces = StoredPlaces();
  struct TCase {
    const char* Name;
    std::function<void()> Command;
  };
  bool readOnly = false;
  const TCase cases[] = {
      {"drop of a large section", [&] { EXPECT_EQ(Drop(Tree().DragData(Node(second)), PointOf(0)), !readOnly); }},
      {"new section", [&] { Form->NewSection(); }},
      {"delete",
       [&] {
         Boxes.Press("Да");
         Form->DeleteCurrent();
       }},
  };
  // The ways a command's rows fail: a full disk, a book the system lets open only for
  // reading, and a book another process holds open, which opens read-only.
  enum class TFault { FullDisk, ReadOnlyFile, HeldByAnotherProcess };
  for (const TFault fault : {TFault::FullDisk, TFault::ReadOnlyFile, TFault::HeldByAnotherProcess}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << ", fault " << int(fault));
      CloseWindow();
      RestoreFile(pristine);
      std::optional<ChildProcess> holder;
      if (fault == TFault::HeldByAnotherProcess) {
        holder.emplace(ChildProcess::Start("HoldBookOpen", {Path, "multi"}));
        ASSERT_EQ(holder->ReadLine(), "open");
      }
      if (fault == TFault::ReadOnlyFile) {
        qdb::test::RefuseWritingOpen refuse(Path, EROFS);
        OpenWindow();
      } else {
        OpenWindow();
      }
      readOnly = fault != TFault::FullDisk;
      EXPECT_EQ(Form->DB.ReadOnly, readOnly);
      Select(second);
      Form->TreeView->expandItem(Node(0));
      const std::string shape = Shape(*Form->TreeView);
      const auto open = Expanded(*Form->TreeView);
      Boxes.Seen.clear();
      if (fault == TFault::FullDisk) {
        FileFaults faults;
        faults.FailFrom(FileFaults::Call::PWrite, ENOSPC, 1, 1000);
        c.Command();
        Settle();
      } else {
        c.Command();
        Settle();
      }
      if (readOnly && c.Name == cases[0].Name) {
        EXPECT_TRUE(Boxes.Seen.empty());
      } else {
        ASSERT_FALSE(Boxes.Seen.empty());
        const TSeenModal& error = Boxes.Seen.back();
        // The program's sentence leads, naming a full disk; the engine's message is the detail.
        if (fault == TFault::FullDisk) {
          EXPECT_EQ(error.Text, "Не удалось сохранить изменения: на диске нет места. Освободите место на диске.");
          EXPECT_NE(error.Detail.find("Native error"), std::string::npos) << error.Detail;
        } else {
          EXPECT_EQ(error.Text.rfind("Не удалось сохранить изменения", 0), 0u) << error.Text;
        }
        EXPECT_EQ(error.Text.find("Native error"), std::string::npos) << error.Text;
        EXPECT_FALSE(error.Detail.empty());
        EXPECT_EQ(error.Icon, QMessageBox::Critical);
      }
      EXPECT_EQ(Shape(*Form->TreeView), shape);
      EXPECT_EQ(Expanded(*Form->TreeView), open);
      EXPECT_EQ(Form->TreeView->currentItem(), Node(second));
      EXPECT_EQ(Form->NodeList.Count(), int(Book.Items.size()));
      if (holder) {
        CloseWindow();
        holder->WriteLine("done");
        EXPECT_EQ(holder->Wait(), 0);
      }
      EXPECT_EQ(StoredPlaces(), pristinePlaces);
    }
  }
}

// Pictures of the commands for a person to look at, written only when
// LARDERIX_SCREENSHOTS names a folder: the tree after a drop, the sort and search
// dialogs, the search results page, the statistics dialog, and the print preview at
// its second page.
TEST_F(BookFormStructure, LookOfTheCommands) {
  const char* folder = std::getenv("LARDERIX_SCREENSHOTS");
  if (folder == nullptr) GTEST_SKIP() << "LARDERIX_SCREENSHOTS names no folder";
  const auto save = [folder](QWidget& Widget, const char* Name) {
    QApplication::processEvents();
    EXPECT_TRUE(Widget.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QLatin1String(Name)));
  };
  // Photographs the next modal window and closes it.
  const auto saveModal = [this, save](const char* Name) {
    Boxes.Then([save, Name](QWidget& Window) {
      save(Window, Name);
      dynamic_cast<QDialog&>(Window).reject();
    });
  };
  Form->TreeView->expandAll();
  Select(2);
  // A recipe of Подраздел 1.1 dragged onto a recipe of Подраздел 2.1.
  ASSERT_TRUE(Drop(Tree().DragData(Node(2)), PointOf(8)));
  ASSERT_EQ(Node(2)->parent(), Node(6));
  save(*Form, "tree-after-drop.png");

  saveModal("sort-dialog.png");
  Form->Sort();

  TSearchForm search;
  search.SearchTextEdit->setText(QStringLiteral("щавель"));
  search.show();
  save(search, "search-dialog.png");
  search.hide();

  Form->Search(u"Рецепт", stAllWords, ssEverywhere);
  ASSERT_EQ(Form->PageControl->currentWidget(), Form->TabSearch);
  save(*Form, "search-results.png");

  saveModal("statistics.png");
  Form->ShowStat();

  // A recipe of three pages, the preview turned to the second.
  Select(3);
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  for (int page = 2; page <= 3; ++page) {
    plat::TRVItem mark = plat::TRVItem::MakeText(0, u"Страница " + QString::number(page).toStdU16String(), 0);
    mark.PageBreakBefore = true;
    Form->edCook->AddItem(mark, 0);
  }
  Form->edCook->Format();
  Form->isModified = true;
  Form->PageControl->setCurrentWidget(Form->TabView);
  Settle();
  Boxes.Then([save](QWidget& Window) {
    auto& preview = dynamic_cast<TPrintPreviewForm&>(Window);
    preview.resize(700, 800);
    preview.ScrollBar->setValue(2);
    save(preview, "preview-page2.png");
    preview.reject();
  });
  Form->PrintPreview();
}

}  // namespace
}  // namespace larderix::test
