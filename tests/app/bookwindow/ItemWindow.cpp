/*
 * Drives a book window over a small generated book and reads the result back from the file. SetUp
 * only writes the book; a test calls OpenWindow before Node, Select or Settle, because these use
 * Form. Selecting a node goes through Settle, so the window has caught up before the test looks at
 * it. StoredRows closes the window first and then reads the rows through a TOpenBook of its own,
 * so the test has to reopen the window to go on.
 */
#include "tests/app/bookwindow/ItemWindow.h"

#include <QApplication>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/bookstore/BodyFields.h"
#include "app/progress/EngineText.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/app/bookstore/OpenBook.h"

namespace larderix::test {

// A line break is added only before an item that starts a paragraph, and never before the first.
// Items "a", "b" in one paragraph and "c" in the next give "ab\nc".
std::string TextOf(plat::TCustomRichView& View) {
  QString text;
  const plat::TRVDocument& document = View.Document();
  for (std::size_t i = 0; i < document.Items.size(); ++i) {
    if (i > 0 && document.Items[i].NewParagraph) text += QLatin1Char('\n');
    text += QString::fromStdU16String(document.Items[i].Text);
  }
  return text.toStdString();
}

int PicturesIn(plat::TCustomRichView& View) {
  const std::vector<plat::TRVItem>& items = View.Document().Items;
  return int(std::count_if(items.begin(), items.end(),
                           [](const plat::TRVItem& Item) { return Item.Kind == plat::TRVItemKind::Picture; }));
}

// The events carry the character as text with an unknown key code, and go straight to Target
// whether or not it has the focus.
void TypeText(QWidget* Target, const QString& Text) {
  for (const QChar c : Text) QTest::sendKeyEvent(QTest::Click, Target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void ItemWindowTest::SetUp() {
  BookWindowTest::SetUp();
  TTestBookOptions options;
  options.Recipes = 4;
  options.Sections = 1;
  options.SubSections = 0;
  Book = MakeTestBook(Path, options);
}

void ItemWindowTest::TearDown() {
  CloseWindow();
  BookWindowTest::TearDown();
}

void ItemWindowTest::OpenWindow() {
  Form = new TBookForm(Host);
  // CloseWindow deletes the window itself. If closing also deleted it, a window closed by the test
  // would leave Form dangling.
  Form->setAttribute(Qt::WA_DeleteOnClose, false);
  Form->resize(900, 600);
  Form->show();
  Form->Open(Path);
  Settle();
}

// Form is cleared at the end, so the second call, from TearDown after StoredRows, does nothing.
void ItemWindowTest::CloseWindow() {
  if (Form == nullptr) return;
  Form->close();
  delete Form;
  Form = nullptr;
}

// Runs the event loop for up to 2000 ms until the timer stops; a timeout is recorded as a failure,
// but the test goes on. The last call handles events that are still queued.
void ItemWindowTest::Settle() {
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->TreeChangeTimer->isActive(); }, 2000));
  QApplication::processEvents();
}

QTreeWidgetItem* ItemWindowTest::Node(int Index) {
  return Form->FindNodeByID(Book.Items[std::size_t(Index)].ID);
}

void ItemWindowTest::Select(int Index) {
  Form->TreeView->setCurrentItem(Node(Index));
  Settle();
}

std::map<std::int32_t, TStoredRow> ItemWindowTest::StoredRows(const std::string& BookPath) {
  CloseWindow();
  std::map<std::int32_t, TStoredRow> rows;
  TOpenBook book(BookPath, "Stored");
  // Cleared for each read, so the flag tells about the latest file only. The handler has to be in
  // place before Open, which may ask for the repair.
  StoredNeededRepair = false;
  book.Database.OnNeedRepair = [this](qdb::TQDBDatabase&, bool& DoRepair) {
    StoredNeededRepair = true;
    DoRepair = true;
  };
  book.Open();
  plat::TRVStyle sheet;
  plat::TRichViewEdit editor(sheet);
  for (book.Recipes.First(); !book.Recipes.Eof(); book.Recipes.Next()) {
    TStoredRow& row = rows[book.Recipes.FieldByName("ID")->AsInteger()];
    // Each call also adds the body's pictures to the row's count, so a field must be read just
    // once per row.
    const auto text = [&](const char* Field) {
      EXPECT_TRUE(LoadFieldToEditor(book.Recipes, Field, editor)) << Field;
      row.Pictures += PicturesIn(editor);
      return TextOf(editor);
    };
    row.Name = EngineText(book.Recipes.FieldByName("Name")->AsString()).toStdString();
    row.Mark = book.Recipes.FieldByName("Mark")->AsInteger();
    row.Descr = text("Descr");
    row.Struct = text("Struct");
    row.Cook = text("Cook");
    row.Comment = text("Comment");
  }
  return rows;
}

std::string ItemWindowTest::FileBytes() const {
  std::ifstream file(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void ItemWindowTest::RestoreFile(const std::string& Bytes) const {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

}  // namespace larderix::test
