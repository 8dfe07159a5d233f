/*
 * Checks the conversion of filter strings, in which names and patterns alternate between bars,
 * into the name filters of Qt's file dialog, and the mapping between a filter and its index. The
 * converted lists are first compared with written-out ones and then tried in a real QFileDialog,
 * where ShownNames reads back the files each filter lets through.
 */
#include "app/mainwindow/DialogFilters.h"

#include <QFileDialog>
#include <QListView>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace larderix {
namespace {

TEST(DialogFiltersTest, FiltersBecomeQtNameFilters) {
  struct Case {
    QString Filter;
    QStringList Expected;
  };
  const Case cases[] = {
      {"Все известные форматы|*.lrx;*.xtq|Ларедикс (*.lrx)|*.lrx|Orvena CookBook (*.xtq)|*.xtq|Все файлы (*.*)|*.*",
       {"Все известные форматы (*.lrx *.xtq)", "Ларедикс (*.lrx)", "Orvena CookBook (*.xtq)", "Все файлы (*)"}},
      {"Ларедикс (*.lrx)|*.lrx|Все файлы|*.*", {"Ларедикс (*.lrx)", "Все файлы (*)"}},
      {"Файлы HTML (*.html,*.htm)|*.html;*.htm", {"Файлы HTML (*.html *.htm)"}},
      {"Книга (старая) и новая|*.xtq", {"Книга (старая) и новая (*.xtq)"}},
      {"Картинки|*.png; *.jpg;;*.gif", {"Картинки (*.png *.jpg *.gif)"}},
      {"Текст|*.txt|Без шаблонов", {"Текст (*.txt)"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtNameFilters(c.Filter), c.Expected) << c.Filter.toStdString();
}

// The names Qt's own file dialog shows in Folder under NameFilter, sorted, once they are
// the Expected ones, or after a minute when they never are. The folder is read, and
// then filtered, in the background: a count reached half way may still hold a name
// that the filter drops.
QStringList ShownNames(const QString& Folder, const QStringList& NameFilters, const QString& NameFilter,
                       const QStringList& Expected) {
  QFileDialog dialog(nullptr, {}, Folder);
  // A native dialog would have no child list view for findChild to return.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(NameFilters);
  dialog.selectNameFilter(NameFilter);
  auto* view = dialog.findChild<QListView*>("listView");
  // Counts rows under the view's root index, since the model holds folders outside the shown one
  // too.
  const auto shown = [view] {
    QStringList names;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
      names << view->model()->index(row, 0, view->rootIndex()).data().toString();
    names.sort();
    return names;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == Expected; }, 60000));
  return shown();
}

// The file "noext" comes up only under the last filter: "*" matches it, though it has no dot.
TEST(DialogFiltersTest, QtsFileDialogShowsTheFilesOfEachFilter) {
  qdb::test::TempDir folder;
  for (const char* name : {"a.lrx", "b.xtq", "c.txt", "noext"}) std::ofstream(folder.File(name)) << "x";
  const QStringList filters =
      QtNameFilters("Все известные форматы|*.lrx;*.xtq|Ларедикс (*.lrx)|*.lrx|Все файлы (*.*)|*.*");
  const QString path = QString::fromStdString(folder.Path());
  const QStringList shown[] = {{"a.lrx", "b.xtq"}, {"a.lrx"}, {"a.lrx", "b.xtq", "c.txt", "noext"}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ShownNames(path, filters, filters[i], shown[i]), shown[i]) << i;
}

// Indexes outside the list, here 0 and 4 of three filters, fall back to the first filter, and an
// unknown filter gives index 1.
TEST(DialogFiltersTest, IndexesCountFromOne) {
  const QStringList filters = {"A (*.a)", "B (*.b)", "C (*)"};
  struct Case {
    int Index;
    QString Filter;
  };
  for (const Case& c : {Case{1, "A (*.a)"}, Case{3, "C (*)"}, Case{0, "A (*.a)"}, Case{4, "A (*.a)"}})
    EXPECT_EQ(NameFilterAt(filters, c.Index), c.Filter) << c.Index;
  EXPECT_EQ(NameFilterAt({}, 1), QString());
  EXPECT_EQ(NameFilterIndex(filters, "B (*.b)"), 2);
  EXPECT_EQ(NameFilterIndex(filters, "C (*)"), 3);
  EXPECT_EQ(NameFilterIndex(filters, "D (*.d)"), 1);
}

}  // namespace
}  // namespace larderix
