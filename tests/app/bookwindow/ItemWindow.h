#pragma once
// What the tests of a book window's item share: a small generated book opened in a
// window that the test owns, the delayed tree change waited for, the rows read back
// from the file after the window is gone, and the boxes that come up recorded (those
// the test did not script answered by their escape button: "Нет", or "OK").

#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "app/bookwindow/BookForm.h"
#include "tests/app/bookwindow/BookWindowTest.h"
#include "tests/app/bookwindow/ModalScript.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {

// One row of "Recipes" as the file holds it, its bodies as plain text and the number
// of pictures in them.
struct TStoredRow {
  std::string Name;
  int Mark = 0;
  std::string Descr, Struct, Cook, Comment;
  int Pictures = 0;
  bool operator==(const TStoredRow&) const = default;
};

inline void PrintTo(const TStoredRow& Row, std::ostream* Out) {
  *Out << "{" << Row.Name << ", " << Row.Mark << ", " << Row.Descr << " | " << Row.Struct << " | " << Row.Cook
       << " | " << Row.Comment << ", pictures " << Row.Pictures << "}";
}

// The text of a document, whether shown or not: its paragraphs' text runs, one line
// each.
std::string TextOf(plat::TCustomRichView& View);
int PicturesIn(plat::TCustomRichView& View);

// Types Text into Target key by key, as a keyboard of any layout would.
void TypeText(QWidget* Target, const QString& Text);

class ItemWindowTest : public BookWindowTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the book in a new window and waits until its first item is shown.
  void OpenWindow();
  void CloseWindow();
  // Waits for the tree's delayed change.
  void Settle();
  // The node of the tree's item number Index in the book's order.
  QTreeWidgetItem* Node(int Index);
  void Select(int Index);
  // The rows of the book file by ID, the window closed first; a file left by a
  // failed commit is repaired (StoredNeededRepair tells).
  std::map<std::int32_t, TStoredRow> StoredRows() { return StoredRows(Path); }
  std::map<std::int32_t, TStoredRow> StoredRows(const std::string& BookPath);
  // The book file's bytes, and the file put back to them.
  std::string FileBytes() const;
  void RestoreFile(const std::string& Bytes) const;

  std::string Path = Dir.File("книга.lrx");
  TTestBook Book;
  TBookForm* Form = nullptr;
  TModalScript Boxes;
  bool StoredNeededRepair = false;
};

}  // namespace larderix::test
