// TBookForm: the book-wide reads: the recipe search with its results page, and the
// statistics of the book's items.

#include <algorithm>

#include <QStringList>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookImages.h"
#include "app/bookwindow/BookStatistics.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/StatForm.h"
#include "app/progress/EngineText.h"
#include "app/progress/Visual.h"

namespace larderix {
namespace {

// Searches the book's recipes into a results list, opens a recipe from that list, and counts the
// book's statistics. Search walks TblRecipes row by row and adds a list row for each match, which
// carries the recipe's ID. OpenSearchResult later turns that ID back into a tree node, so it copes
// with recipes deleted in the meantime. ConnectSearchEvents wires up the list, its header and the
// popup menu, and must run before any of them can react.
const char* const kWaitText = "Подождите пожалуйста...";
// The ID of the recipe a results row stands for: rows never hold tree nodes, which a
// delete frees.
constexpr int kResultIDRole = Qt::UserRole;

std::string Utf8(const std::u16string& Text) { return QString::fromStdU16String(Text).toStdString(); }

// A widget's painting held back while it is filled.
class TUpdatesSuspended {
public:
  explicit TUpdatesSuspended(QWidget& Widget) : FWidget(Widget) { FWidget.setUpdatesEnabled(false); }
  // Updates are switched on without regard to their earlier state, so two of these must not be
  // nested on one widget: the inner one would end the outer one's hold.
  ~TUpdatesSuspended() { FWidget.setUpdatesEnabled(true); }
  TUpdatesSuspended(const TUpdatesSuspended&) = delete;
  TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

private:
  QWidget& FWidget;
};

// Enter in the results list opens the selected row.
class TEnterFilter : public QObject {
public:
  // The form is the QObject parent and deletes the filter, which is why the code that installs it
  // keeps no pointer.
  explicit TEnterFilter(TBookForm& Form) : QObject(&Form), FForm(Form) {}

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress) return QObject::eventFilter(Watched, Event);
    const int key = static_cast<QKeyEvent*>(Event)->key();
    // Other keys return false and reach the list as usual, so the arrows still move the selection.
    // Enter returns true and goes no further.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    CatchAtEdge(&FForm, [this] { FForm.OpenSearchResult(FForm.SearchResults->currentItem()); });
    return true;
  }

private:
  TBookForm& FForm;
};

}  // namespace

// Meant to run once per form: a second call would add another filter and menu action and double
// the connections, so one click would sort twice.
void TBookForm::ConnectSearchEvents() {
  SearchResults->setHeaderLabels({QStringLiteral("Название"), QStringLiteral("Раздел")});
  SearchResults->setColumnWidth(0, 150);
  SearchResults->setColumnWidth(1, 300);
  SearchResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  SearchResults->setSelectionMode(QAbstractItemView::SingleSelection);
  SearchResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SearchResults->setIconSize(QSize(BookImageSize, BookImageSize));
  SearchResults->setAllColumnsShowFocus(true);
  SearchResults->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
  // Without this the last column would stretch to the edge and ignore the width of 300 set above.
  SearchResults->header()->setStretchLastSection(false);
  // Clicks are enabled by hand because Qt's own sorting is not used; SortSearchResults does the
  // ordering.
  SearchResults->header()->setSectionsClickable(true);
  SearchResults->header()->setSortIndicatorShown(false);
  connect(SearchResults->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
    CatchAtEdge(this, [&] {
      ColumnClicked = Column;
      SortSearchResults();
    });
  });
  connect(SearchResults, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* Row) { CatchAtEdge(this, [&] { OpenSearchResult(Row); }); });
  SearchResults->installEventFilter(new TEnterFilter(*this));

  btnHideSearch = PopupMenu1->addAction(QStringLiteral("Скрыть результаты поиска"));
  btnHideSearch->setObjectName(QStringLiteral("btnHideSearch"));
  connect(btnHideSearch, &QAction::triggered, this, [this] { CatchAtEdge(this, [this] { btnHideSearchClick(); }); });
  // PageControl emits customContextMenuRequested only under this policy.
  PageControl->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PageControl, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& Position) { CatchAtEdge(this, [&] { PageControlMouseDown(Position); }); });
}

void TBookForm::Search(const std::u16string& Text, TSearchType Type, std::uint16_t Scope) {
  // Edits on the edit page are posted first so that the scan sees them; if they cannot be posted,
  // there is no search.
  if (PageControl->currentWidget() == TabEdit && !PostCurrentItem()) return;
  int found = 0;
  TRecipeSearch search(MakeSearchWords(Text, Type), Type, Scope, *tmpRV);
  SearchWords.clear();
  for (const std::u16string& word : search.SearchWords()) SearchWords.push_back(Utf8(word));
  {
    // This block ends before any page switch or message box, so the progress window is gone and
    // the list repaints by then. The search object lives outside it because its count of
    // unreadable bodies is needed at the end.
    TLongRun run(*this);
    TUpdatesSuspended suspended(*SearchResults);
    SearchResults->clear();
    TVisual visual(this);
    visual.Start("Поиск", kWaitText, TVisual::kStopButton, TblRecipes.RecordCount());
    TRowKeeper keeper(*this);
    // Pressing Stop makes NextVisual return false and ends the scan; the rows found until then
    // stay in the list.
    for (TblRecipes.First(); !TblRecipes.Eof() && visual.NextVisual(); TblRecipes.Next()) {
      // The item type is tested first, so RecordMatches is not run on sections.
      if (TblRecipes.FieldByName("ItemType")->AsInteger() != biRecipe || !search.RecordMatches(TblRecipes)) continue;
      ++found;
      visual.SetText(std::string(kWaitText) + "\n\rнайдено " + std::to_string(found) + " рецептов");
      const std::int32_t id = TblRecipes.FieldByName("ID")->AsInteger();
      auto* row = new QTreeWidgetItem(SearchResults);
      row->setText(0, EngineText(TblRecipes.FieldByName("Name")->AsString()));
      row->setIcon(0, TreeViewImage(TblRecipes.FieldByName("Mark")->AsInteger() + 2));
      row->setData(0, kResultIDRole, id);
      // If the tree has no node for this ID, the section column is left empty.
      row->setText(1, GetSectionName(FindNodeByID(id)));
    }
    visual.Stop();
  }
  if (found > 0) {
    PageControl->setTabVisible(PageControl->indexOf(TabSearch), true);
    PageControl->setCurrentWidget(TabSearch);
  } else {
    ShowMessageBox(this, ApplicationTitle, "Ничего не найдено по вашему запросу", QMessageBox::Information);
  }
  if (search.UnreadableBodies() > 0) ShowErrorBox(this, "Ошибка чтения файла.\rВозможно файл был поврежден.");
}

QString TBookForm::GetSectionName(const QTreeWidgetItem* Node) const {
  QStringList captions;
  for (const QTreeWidgetItem* parent = Node ? Node->parent() : nullptr; parent; parent = parent->parent())
    captions.prepend(parent->text(0));
  return captions.join(QStringLiteral(" \\ "));
}

void TBookForm::SortSearchResults() {
  QList<QTreeWidgetItem*> rows;
  while (SearchResults->topLevelItemCount() > 0) rows.append(SearchResults->takeTopLevelItem(0));
  const int column = ColumnClicked;
  // The sort is stable, so clicking the name column and then the section column leaves names in
  // order within each section. Clicking the same column again does not reverse the order.
  std::stable_sort(rows.begin(), rows.end(), [column](const QTreeWidgetItem* A, const QTreeWidgetItem* B) {
    return SearchResultsCompare(A->text(column).toStdU16String(), B->text(column).toStdU16String()) < 0;
  });
  SearchResults->addTopLevelItems(rows);
}

void TBookForm::OpenSearchResult(QTreeWidgetItem* Row) {
  // Enter in a list without a current row arrives here as null.
  if (!Row) return;
  TTreeNode* node = FindNodeByID(Row->data(0, kResultIDRole).toInt());
  if (!node) {
    ShowMessageBox(this, ApplicationTitle, "Этот рецепт (раздел) не найден\rВозможно он был удален.",
                   QMessageBox::Information);
    // Deleting the item also takes it out of the list, so the caller must not use Row after this
    // call.
    delete Row;
    return;
  }
  TreeView->setCurrentItem(node);
  // A refused move (the pending edits kept) leaves the tree where it was.
  if (TreeView->currentItem() != node) return;
  // Selecting a node may have started the delayed tree change. It is cancelled and the change made
  // directly below, so the recipe appears at once and is not processed twice.
  TreeChangeTimer->stop();
  PageControl->setCurrentWidget(TabView);
  TreeViewChange();
}

void TBookForm::PageControlMouseDown(const QPoint& Position) {
  // The menu entry is offered only while the results page is showing as a tab.
  btnHideSearch->setVisible(PageControl->isTabVisible(PageControl->indexOf(TabSearch)));
  PopupMenu1->popup(PageControl->mapToGlobal(Position));
}

// Hiding the page keeps its rows; they are cleared by the next search.
void TBookForm::btnHideSearchClick() { PageControl->setTabVisible(PageControl->indexOf(TabSearch), false); }

void TBookForm::ShowStat() {
  TBookStatistics statistics;
  {
    // The keeper's scope closes before the dialog opens, because exec runs its own event loop and
    // the table should not be left in mid-scan during it.
    TRowKeeper keeper(*this);
    statistics = CountBookStatistics(TblRecipes);
  }
  TStatForm dialog(this);
  dialog.Fill(statistics);
  dialog.exec();
}

}  // namespace larderix
