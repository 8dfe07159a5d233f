// The hyperlink dialog's tree for a book of 50,000 recipes, filled and shown: once
// copied from the book window's tree (a tree widget whose nodes carry the node records,
// built once outside the timing), and once from the same rows as SQLite reads them from
// a file (ID, ParentID, Level, SortCode, Name with the item type and rating, ordered by
// Level, SortCode). Both run in the same process on the offscreen platform.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QHash>
#include <QTreeWidget>

#include "app/bookwindow/NodeData.h"
#include "app/dialogs/LinkForm.h"
#include "bench/support/BookWindowBench.h"
#include "bench/support/LargeBook.h"

namespace {

using larderix::TLinkForm;
using larderix::TLinkTreeItem;
using larderix::TNodeData;

constexpr int kRecipes = 50000;
// CopyNode reads each node's record back from column 0 under this same role, so the writer and the
// reader must both use it.
constexpr int kNodeDataRole = Qt::UserRole;

// The rows are made on the first call and kept, so the tree and the SQLite file hold the same
// book. Both benchmarks trigger that call before their timed loops.
const std::vector<qdb::bench::TLargeBookRow>& Book() {
  static const std::vector<qdb::bench::TLargeBookRow> rows = qdb::bench::MakeLargeBook(kRecipes);
  return rows;
}

TNodeData NodeData(bool Section, std::int32_t ID, std::int32_t ParentID, int Mark) {
  return {Section ? larderix::biSection : larderix::biRecipe, ID, ParentID, static_cast<std::uint16_t>(Mark)};
}

// The book window's tree: its nodes carry their records (type, ID, parent's ID, rating).
QTreeWidget& BookWindowTree() {
  // The tree is built on the first call and kept until the process ends. A widget needs a living
  // QApplication, so the caller creates that first.
  static QTreeWidget* tree = [] {
    auto* view = new QTreeWidget;
    QHash<std::int32_t, QTreeWidgetItem*> nodes;
    for (const auto& row : Book()) {
      // An ID not seen yet gives null and the node becomes a top-level one, so a parent's row has
      // to come before the rows of its children.
      QTreeWidgetItem* parent = nodes.value(row.ParentID);
      auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(view);
      node->setText(0, QString::fromStdU16String(row.Name));
      // The order is section flag, ID, parent's ID, rating; CopyNode unpacks the list by these
      // positions.
      node->setData(0, kNodeDataRole,
                    QVariant::fromValue(QList<int>{row.Section, row.ID, row.ParentID, row.Mark}));
      nodes.insert(row.ID, node);
    }
    return view;
  }();
  return *tree;
}

// A file of the same rows, removed when the program ends.
class TSQLiteBook {
public:
  // The process ID in the file name keeps two runs at the same time from writing to one file.
  TSQLiteBook() : FPath(std::filesystem::temp_directory_path() / ("link_dialog_bench-" + std::to_string(getpid()) + ".sqlite")) {
    if (sqlite3_open(FPath.c_str(), &FDatabase) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    // The transaction opened by the trailing "begin" stays open over all the inserts until the
    // "commit" below; without it SQLite would commit every row to the file by itself.
    Exec("create table Recipes (ID integer primary key, ParentID integer, Level integer, SortCode integer, "
         "Name text, ItemType integer, Mark integer); begin");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(FDatabase, "insert into Recipes values (?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (const auto& row : Book()) {
      sqlite3_bind_int(insert, 1, row.ID);
      sqlite3_bind_int(insert, 2, row.ParentID);
      sqlite3_bind_int(insert, 3, row.Level);
      sqlite3_bind_int(insert, 4, row.SortCode);
      // SQLite wants the length in bytes, and a UTF-16 unit takes two: a name of 5 units is bound
      // as 10 bytes.
      sqlite3_bind_text16(insert, 5, row.Name.data(), static_cast<int>(row.Name.size() * 2), SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 6, row.Section ? larderix::biSection : larderix::biRecipe);
      sqlite3_bind_int(insert, 7, row.Mark);
      if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error("insert");
      // A statement that has been stepped must be reset before new values can be bound to it for
      // the next row.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The index has the columns of the select's "order by", so SQLite can read the rows in that
    // order without sorting them. Making it after the inserts spares updating it for every row.
    Exec("commit; create index RecipesOrder on Recipes (Level, SortCode)");
  }
  ~TSQLiteBook() {
    sqlite3_close(FDatabase);
    std::filesystem::remove(FPath);
  }
  // A copy would close the same handle and remove the same file a second time.
  TSQLiteBook(const TSQLiteBook&) = delete;
  TSQLiteBook& operator=(const TSQLiteBook&) = delete;

  sqlite3* Database() const { return FDatabase; }

private:
  void Exec(const char* Sql) {
    if (sqlite3_exec(FDatabase, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(Sql);
  }

  std::filesystem::path FPath;
  sqlite3* FDatabase = nullptr;
};

// Copies the node first and then its children under the copy, one level of recursion per level of
// the tree. A null Parent puts the copy at the top level of Tree.
void CopyNode(const QTreeWidgetItem& From, QTreeWidgetItem* Parent, QTreeWidget& Tree) {
  const QList<int> record = From.data(0, kNodeDataRole).value<QList<int>>();
  const TNodeData data = NodeData(record[0] != 0, record[1], record[2], record[3]);
  auto* node = Parent ? new TLinkTreeItem(Parent, From.text(0), data) : new TLinkTreeItem(&Tree, From.text(0), data);
  for (int i = 0; i < From.childCount(); ++i) CopyNode(*From.child(i), node, Tree);
}

void FillFromBookWindow(TLinkForm& Form) {
  const QTreeWidget& book = BookWindowTree();
  for (int i = 0; i < book.topLevelItemCount(); ++i) CopyNode(*book.topLevelItem(i), nullptr, *Form.TreeView);
}

// Builds the tree in one pass: nodes maps each ID already read to its item, and a row whose parent
// is not in it goes to the top level. The ordering by Level therefore matters, as it brings upper
// levels first.
void FillFromSQLite(TLinkForm& Form, sqlite3* Database) {
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(Database, "select ID, ParentID, Level, SortCode, Name, ItemType, Mark from Recipes order by Level, SortCode",
                     -1, &select, nullptr);
  QHash<std::int32_t, QTreeWidgetItem*> nodes;
  while (sqlite3_step(select) == SQLITE_ROW) {
    const std::int32_t id = sqlite3_column_int(select, 0);
    const std::int32_t parentID = sqlite3_column_int(select, 1);
    // sqlite3_column_bytes16 counts bytes while QString takes UTF-16 units, hence the half.
    // QString copies the text, which SQLite may discard at the next step.
    const QString name(static_cast<const QChar*>(sqlite3_column_text16(select, 4)), sqlite3_column_bytes16(select, 4) / 2);
    const TNodeData data = NodeData(sqlite3_column_int(select, 5) == larderix::biSection, id, parentID,
                                    sqlite3_column_int(select, 6));
    QTreeWidgetItem* parent = nodes.value(parentID);
    QTreeWidgetItem* node = parent ? new TLinkTreeItem(parent, name, data) : new TLinkTreeItem(Form.TreeView, name, data);
    nodes.insert(id, node);
  }
  sqlite3_finalize(select);
}

// Times Fill and the dialog shown on its recipe page; emptying the tree is not timed.
template <class Fill>
void FillAndShow(benchmark::State& state, Fill fill) {
  larderix::bench::BenchApplication();
  TLinkForm form;
  form.SetHyperLink(u"recipe:1");
  for (auto _ : state) {
    fill(form);
    form.show();
    // Handles the events that show has queued, so that their work falls inside the timed part.
    QApplication::processEvents();
    state.PauseTiming();
    form.hide();
    // Without this each iteration would add another whole book to the nodes of the previous one.
    form.TreeView->clear();
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(Book().size());
}

void BM_LinkTreeFromBookWindow(benchmark::State& state) {
  larderix::bench::BenchApplication();
  // Builds the source tree now, so that the first timed fill does not pay for it.
  BookWindowTree();
  FillAndShow(state, FillFromBookWindow);
}

void BM_LinkTreeFromSQLite(benchmark::State& state) {
  // Static, because the library may call this function several times while it looks for an
  // iteration count; the file is written once and removed at program exit.
  static TSQLiteBook book;
  FillAndShow(state, [&](TLinkForm& Form) { FillFromSQLite(Form, book.Database()); });
}

BENCHMARK(BM_LinkTreeFromBookWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkTreeFromSQLite)->Unit(benchmark::kMillisecond);

}  // namespace
