// Committing an item: every way of leaving an edited item stores its edits in its own
// row and nothing in another; captions follow the name; a commit that the file system
// fails asks before dropping the edits, keeps them on "Нет" and reloads on "Да"; the
// next commit stores the kept edits whole.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/richtext/RichViewEdit.h"
#include "tests/app/bookwindow/ItemWindow.h"
#include "tests/support/FileFaults.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

using BookFormCommit = ItemWindowTest;
using qdb::test::FileFaults;

// Edits the shown item's name (with blanks round the addition) and description.
void EditItem(TBookForm& Form) {
  Form.PageControl->setCurrentWidget(Form.TabEdit);
  Form.NameEdit->setFocus();
  QTest::keyClick(Form.NameEdit, Qt::Key_End);
  TypeText(Form.NameEdit, QStringLiteral(" правка  "));
  Form.PageControl1->setCurrentWidget(Form.SheetDescr);
  Form.edDescr->setFocus();
  QTest::keyClick(Form.edDescr, Qt::Key_End, Qt::ControlModifier);
  TypeText(Form.edDescr, QStringLiteral(" добавка"));
}

enum class TLeave { Key, Mouse, Program, Link, ViewPage, SearchPage, Save, SaveAs, Close };

TEST_F(BookFormCommit, EveryWayOfLeavingStoresTheEditsInTheirOwnRow) {
  const std::string pristine = FileBytes();
  const auto original = [this] {
    OpenWindow();
    return StoredRows();
  }();
  const std::int32_t edited = Book.Items[1].ID;
  struct TCase {
    const char* Name;
    TLeave Way;
  };
  const TCase cases[] = {{"key", TLeave::Key},         {"mouse", TLeave::Mouse},
                         {"program", TLeave::Program}, {"link", TLeave::Link},
                         {"view page", TLeave::ViewPage}, {"search page", TLeave::SearchPage},
                         {"save", TLeave::Save},       {"save as", TLeave::SaveAs},
                         {"close", TLeave::Close}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RestoreFile(pristine);
    OpenWindow();
    Select(1);
    EditItem(*Form);
    EXPECT_EQ(Node(1)->text(0), Book.Items[1].Name + " правка");
    switch (c.Way) {
      case TLeave::Key:
        Form->TreeView->setFocus();
        QTest::keyClick(Form->TreeView, Qt::Key_Down);
        break;
      case TLeave::Mouse:
        QTest::mouseClick(Form->TreeView->viewport(), Qt::LeftButton, {},
                          Form->TreeView->visualItemRect(Node(3)).center());
        break;
      case TLeave::Program: Form->TreeView->setCurrentItem(Node(3)); break;
      case TLeave::Link: Form->GotoLink(QString("recipe:%1").arg(Book.Items[3].ID).toStdU16String()); break;
      case TLeave::ViewPage: Form->PageControl->setCurrentWidget(Form->TabView); break;
      case TLeave::SearchPage:
        Form->PageControl->setTabVisible(Form->PageControl->indexOf(Form->TabSearch), true);
        Form->PageControl->setCurrentWidget(Form->TabSearch);
        break;
      case TLeave::Save: Form->Save(); break;
      case TLeave::SaveAs:
        Host.SaveDialogAnswer = Dir.File("копия.lrx");
        Form->SaveAs();
        break;
      case TLeave::Close: break;
    }
    Settle();
    if (c.Way != TLeave::Close) {
      EXPECT_FALSE(Form->isModified);
    }
    auto expected = original;
    expected[edited].Name = Book.Items[1].Name.toStdString() + " правка";
    expected[edited].Descr += " добавка";
    EXPECT_EQ(StoredRows(c.Way == TLeave::SaveAs ? Dir.File("копия.lrx") : Path), expected);
    EXPECT_TRUE(Boxes.Seen.empty());
  }
}

TEST_F(BookFormCommit, TheCaptionFollowsEachKeystrokeAndARatingRewritesTheItem) {
  OpenWindow();
  Select(2);
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  Form->NameEdit->setFocus();
  Form->NameEdit->selectAll();
  QString typed;
  for (const QChar c : QStringLiteral(" Щи ")) {
    TypeText(Form->NameEdit, QString(c));
    typed += c;
    EXPECT_EQ(Node(2)->text(0), typed.trimmed());
  }
  Form->MarkCombo->setCurrentIndex(4);
  EXPECT_EQ(NodeDataOf(Node(2))->Mark, 4);
  // Moves from the view page have nothing to store.
  Form->PageControl->setCurrentWidget(Form->TabView);
  const std::string before = FileBytes();
  Select(3);
  Select(1);
  EXPECT_EQ(FileBytes(), before);
  const auto stored = StoredRows();
  EXPECT_EQ(stored.at(Book.Items[2].ID).Name, "Щи");
  EXPECT_EQ(stored.at(Book.Items[2].ID).Mark, 4);
}

// Each write and each sync of a commit fails in turn: the question names the cause,
// "Нет" keeps the item, its edits, the page and the selection, and the first leave
// once the fault is gone stores them, unless the failed commit left the book unable
// to take another.
TEST_F(BookFormCommit, AFailedCommitAsksAndKeepsTheEditsOnNo) {
  const std::string pristine = FileBytes();
  const std::int32_t edited = Book.Items[1].ID;
    for (const auto call : {FileFaults::Call::PWrite, FileFaults::Call::FDataSync}) {
    for (int failing = 1;; ++failing) {
      SCOPED_TRACE(testing::Message() << "call " << int(call) << " at " << failing);
      RestoreFile(pristine);
      OpenWindow();
      Select(1);
      EditItem(*Form);
      Boxes.Seen.clear();
      bool faulted = false;
      {
        FileFaults faults;
        faults.FailFrom(call, failing % 2 ? ENOSPC : EIO, failing, failing + 10000);
        Form->TreeView->setFocus();
        QTest::keyClick(Form->TreeView, Qt::Key_Down);
        Settle();
        faulted = faults.Calls(call) >= failing;
        if (faulted) {
          // Closing fails the same way, and the window stays.
          EXPECT_FALSE(Form->close());
          EXPECT_TRUE(Form->isVisible());
        }
      }
      if (!faulted) {
        EXPECT_TRUE(Boxes.Seen.empty());
        EXPECT_EQ(StoredRows().at(edited).Name, Book.Items[1].Name.toStdString() + " правка");
        break;
      }
      ASSERT_EQ(Boxes.Seen.size(), 2u);
      EXPECT_EQ(Boxes.Seen[0].Caption, "Ларедикс 0.7.4");
      EXPECT_EQ(Boxes.Seen[0].Icon, QMessageBox::Warning);
      EXPECT_EQ(Boxes.Seen[0].DefaultButton.toStdString(), "Нет");
      // The program's sentence names the cause and what to do; the engine's message is the detail.
      EXPECT_EQ(Boxes.Seen[0].Text,
                std::string("Не удалось сохранить изменения в книге: ") +
                    (failing % 2 ? "на диске нет места. Освободите место на диске."
                                 : "файл книги не удается записать (ошибка чтения или записи диска). Проверьте, что "
                                   "диск доступен и запись на него разрешена.") +
                    "\nЕсли изменения оставить, они будут сохранены, когда вы перейдете к другому рецепту."
                    "\nОтказаться от этих изменений?");
      EXPECT_NE(Boxes.Seen[0].Detail.find("Native error"), std::string::npos) << Boxes.Seen[0].Detail;
      EXPECT_EQ(Form->TreeView->currentItem(), Node(1));
      EXPECT_EQ(Form->PageControl->currentWidget(), Form->TabEdit);
      EXPECT_TRUE(Form->isModified);
      EXPECT_EQ(Form->NameEdit->text(), Book.Items[1].Name + " правка  ");
      Boxes.Seen.clear();
      QTest::keyClick(Form->TreeView, Qt::Key_Down);
      Settle();
      const bool stored = Boxes.Seen.empty();
      if (stored) {
        EXPECT_EQ(Form->TreeView->currentItem(), Node(2));
      }
      CloseWindow();
      const bool inFile = StoredRows().at(edited).Name == Book.Items[1].Name.toStdString() + " правка";
      // A commit cut off once its pages were safe is completed by the repair of the
      // next open; any other failed commit leaves nothing.
      if (stored || !StoredNeededRepair) {
        EXPECT_EQ(inFile, stored);
      }
    }
  }
}

// The item as the window shows it: the name and rating in their boxes, the four parts
// in their editors.
TStoredRow ShownRow(TBookForm& Form) {
  TStoredRow row;
  row.Name = Form.NameEdit->text().trimmed().toStdString();
  row.Mark = Form.MarkCombo->currentIndex();
  std::string* texts[] = {&row.Descr, &row.Struct, &row.Cook, &row.Comment};
  plat::TRichViewEdit* editors[] = {Form.edDescr, Form.edStruct, Form.edCook, Form.edComment};
  for (std::size_t part = 0; part < std::size(editors); ++part) {
    *texts[part] = TextOf(*editors[part]);
    row.Pictures += PicturesIn(*editors[part]);
  }
  return row;
}

// Types into the name and every part, changes the rating and, when asked, puts a
// 640×480 bitmap into the description, which makes its stored value span pages.
void EditEveryPart(TBookForm& Form, bool WithPicture) {
  Form.PageControl->setCurrentWidget(Form.TabEdit);
  Form.NameEdit->setFocus();
  QTest::keyClick(Form.NameEdit, Qt::Key_End);
  TypeText(Form.NameEdit, QStringLiteral(" правка"));
  Form.MarkCombo->setCurrentIndex((Form.MarkCombo->currentIndex() + 1) % Form.MarkCombo->count());
  const std::pair<QWidget*, plat::TRichViewEdit*> parts[] = {{Form.SheetDescr, Form.edDescr},
                                                             {Form.SheetIngredients, Form.edStruct},
                                                             {Form.SheetPreparation, Form.edCook},
                                                             {Form.SheetComment, Form.edComment}};
  for (const auto& [sheet, editor] : parts) {
    Form.PageControl1->setCurrentWidget(sheet);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    TypeText(editor, QStringLiteral(" добавка"));
  }
  if (WithPicture) Form.edDescr->InsertPicture(u"фото", TestBookPicture(true), plat::TRVVAlign::rvvaBaseline);
}

// The leave fails from a write of its commit on (a full disk), "Нет" keeps the edits,
// and the next leave, with room again, stores them: the book holds what the editors
// showed, for every part, the name and the rating, with a picture in a part and with
// text alone. Each write is a window opened anew, so an ordinary run takes writes 1,
// 2, 4, 10 and every twentieth after (the journal's, the first pages', and from the tenth
// those a full disk leaves the commit unable to undo at once); QDB_EVERY_KILL_POINT
// takes them all.
TEST_F(BookFormCommit, AGoodCommitAfterAFailedOneStoresWhatTheEditorsShow) {
  const std::string pristine = FileBytes();
  ASSERT_EQ(Book.Items[1].ItemType, biRecipe);
  const std::int32_t edited = Book.Items[1].ID;
  const bool everyWrite = std::getenv("QDB_EVERY_KILL_POINT") != nullptr;
  for (const bool withPicture : {false, true}) {
    const auto nextWrite = [everyWrite](int Write) {
      if (everyWrite || Write == 1) return Write + 1;
      return Write < 4 ? 4 : Write < 10 ? 10 : Write + 20;
    };
    for (int failing = 1;; failing = nextWrite(failing)) {
      SCOPED_TRACE(testing::Message() << (withPicture ? "with a picture" : "text alone") << ", write " << failing);
      RestoreFile(pristine);
      OpenWindow();
      Select(1);
      EditEveryPart(*Form, withPicture);
      const TStoredRow shown = ShownRow(*Form);
      ASSERT_EQ(shown.Pictures, withPicture ? 1 : 0);
      Boxes.Seen.clear();
      bool faulted = false;
      {
        FileFaults faults;
        faults.FailFrom(FileFaults::Call::PWrite, ENOSPC, failing, failing + 10000);
        Form->TreeView->setFocus();
        QTest::keyClick(Form->TreeView, Qt::Key_Down);
        Settle();
        faulted = faults.Calls(FileFaults::Call::PWrite) >= failing;
      }
      if (faulted) {
        ASSERT_EQ(Boxes.Seen.size(), 1u);
        EXPECT_EQ(Form->TreeView->currentItem(), Node(1));
        EXPECT_EQ(ShownRow(*Form), shown);
        Boxes.Seen.clear();
        QTest::keyClick(Form->TreeView, Qt::Key_Down);
        Settle();
        EXPECT_TRUE(Boxes.Seen.empty());
        EXPECT_EQ(Form->TreeView->currentItem(), Node(2));
      }
      EXPECT_EQ(StoredRows().at(edited), shown);
      if (!faulted) break;
    }
  }
}

// A book opened read-only takes no edit: what is typed into its editors changes
// nothing, so leaving the item asks nothing and the file stays as it was.
TEST_F(BookFormCommit, AReadOnlyBookTakesNoEditAndLeavesWithoutAQuestion) {
  const std::string before = FileBytes();
  {
    qdb::test::RefuseWritingOpen refuse(Path, EROFS);
    OpenWindow();
  }
  ASSERT_EQ(Boxes.Seen.size(), 1u);  // the read-only box of the open
  Select(1);
  EditItem(*Form);
  EXPECT_EQ(Form->NameEdit->text(), Book.Items[1].Name);
  EXPECT_FALSE(Form->isModified);
  Form->TreeView->setFocus();
  QTest::keyClick(Form->TreeView, Qt::Key_Down);
  Settle();
  EXPECT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Form->TreeView->currentItem(), Node(2));
  CloseWindow();
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(BookFormCommit, YesDropsTheEditsAndShowsTheStoredItem) {
  OpenWindow();
  Select(1);
  const std::string storedDescr = TextOf(*Form->edDescr);
  EditItem(*Form);
  Boxes.Press("Да");
  {
    FileFaults faults;
    faults.FailFrom(FileFaults::Call::PWrite, ENOSPC, 1, 10000);
    Form->TreeView->setFocus();
    QTest::keyClick(Form->TreeView, Qt::Key_Down);
    Settle();
  }
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_FALSE(Form->isModified);
  EXPECT_EQ(Form->TreeView->currentItem(), Node(2));
  EXPECT_EQ(Node(1)->text(0), Book.Items[1].Name);
  Select(1);
  EXPECT_EQ(Form->NameEdit->text(), Book.Items[1].Name);
  EXPECT_EQ(TextOf(*Form->edDescr), storedDescr);
}

}  // namespace
}  // namespace larderix::test
