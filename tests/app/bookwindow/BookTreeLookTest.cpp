// A picture of a loaded book's window for a person to look at, written only when
// LARDERIX_SCREENSHOTS names a folder: the tree with open and closed sections and
// recipes of every rating.

#include <cstdlib>

#include <QApplication>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/bookwindow/BookForm.h"
#include "tests/app/bookwindow/BookWindowTest.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

using BookTreeLook = BookWindowTest;

TEST_F(BookTreeLook, Screenshot) {
  const char* folder = std::getenv("LARDERIX_SCREENSHOTS");
  if (folder == nullptr) GTEST_SKIP() << "LARDERIX_SCREENSHOTS names no folder";
  const std::string path = Dir.File("Моя книга.lrx");
  TTestBookOptions options;
  options.Recipes = 14;
  options.Sections = 3;
  options.SubSections = 2;
  MakeTestBook(path, options);
  TBookForm form(Host);
  form.resize(760, 480);
  form.show();
  form.Open(path);
  form.TreeView->topLevelItem(0)->setExpanded(true);
  form.TreeView->topLevelItem(0)->child(0)->setExpanded(true);
  form.TreeView->topLevelItem(1)->setExpanded(true);
  QApplication::processEvents();
  EXPECT_TRUE(form.grab().save(QString::fromUtf8(folder) + QStringLiteral("/loaded-book.png")));
}

}  // namespace
}  // namespace larderix::test
