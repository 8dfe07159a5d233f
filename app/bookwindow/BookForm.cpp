// TBookForm: construction of the window and its components, its own events (closing,
// the switching keys, the tree's popup menu) and its caption.

#include "app/bookwindow/BookForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/bookstore/BookStreamOptions.h"
#include "app/bookstore/BookStyleSheet.h"
#include "app/bookwindow/BookFormHost.h"
#include "app/bookwindow/BookImages.h"
#include "app/bookwindow/BookTreeView.h"
#include "app/dialogs/ErrorBox.h"
#include "app/settings/Config.h"

namespace larderix {
namespace {

// The items of the rating box, from rating 0 to 4.
const char* const kMarkNames[] = {"Не опробовано", "Надо попробовать", "Не очень", "Нормально", "Супер"};

// A number for each book window of the process, never used twice.
int NextWindowNumber() {
  // Starts at 0 and is raised before use, so the first window gets 1 and the alias "DB1". Closing
  // a window does not give its number back.
  static int number = 0;
  return ++number;
}

// The editor is a child of Sheet, which deletes it, while Style is only referred to and must
// outlive it. The layout without margins makes the editor fill the sheet.
plat::TRichViewEdit* NewEditor(plat::TRVStyle& Style, QWidget* Sheet, const char* Name) {
  auto* editor = new plat::TRichViewEdit(Style, Sheet);
  editor->setObjectName(QString::fromLatin1(Name));
  editor->RVFOptions = EditorRVFOptions;
  editor->Options = plat::rvoCtrlJumps;
  auto* layout = new QVBoxLayout(Sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor);
  return editor;
}

}  // namespace

// The order matters: CreateComponents hands FAlias to the tree and makes the widgets that
// FormCreate then sets up, and the application filter goes in last, so that it meets a finished
// window. Because the window deletes itself on closing, it has to be created with new.
TBookForm::TBookForm(TBookFormHost& Host, QWidget* Parent)
    : QMdiSubWindow(Parent), FHost(Host), FAlias("DB" + std::to_string(NextWindowNumber())) {
  setAttribute(Qt::WA_DeleteOnClose);
  CreateComponents();
  FormCreate();
  qApp->installEventFilter(this);
}

TBookForm::~TBookForm() {
  // Taken out first, so that no key event reaches the window while it is being torn down.
  qApp->removeEventFilter(this);
  if (!FFileName.empty()) {
    // An exception leaving a destructor would end the program, so whatever the host raises stops
    // here.
    try {
      FHost.AddRecentFile(FFileName);
    } catch (...) {
      // The list only misses this book.
    }
  }
  // The view and the editors go before the style sheet they share.
  delete widget();
}

// Builds the widgets and wires the tree before any book exists. CreateEditPage supplies the
// editing page, and the state of an empty window is left to FormCreate.
void TBookForm::CreateComponents() {
  auto* splitter = new QSplitter(Qt::Horizontal);

  auto* tree = new TBookTreeView(FAlias, splitter);
  tree->OnDragOver = [this](const QMimeData* Data, const QPoint&) {
    // Stays false when the handler raises, so a failed check refuses the drop.
    bool accepted = false;
    CatchAtEdge(this, [&] { accepted = TreeViewDragOver(Data); });
    return accepted;
  };
  tree->OnDragDrop = [this](const QMimeData* Data, const QPoint& Position) {
    CatchAtEdge(this, [&] { TreeViewDragDrop(Data, Position); });
  };
  TreeView = tree;
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setHeaderHidden(true);
  TreeView->setColumnCount(1);
  TreeView->setIndentation(19);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeView->setIconSize(QSize(BookImageSize, BookImageSize));
  TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  TreeChangeTimer = new QTimer(this);
  TreeChangeTimer->setSingleShot(true);
  TreeChangeTimer->setInterval(kChangeDelayMS);
  connect(TreeChangeTimer, &QTimer::timeout, this, [this] { CatchAtEdge(this, [this] { TreeChangeDue(); }); });
  // Starting a running timer begins its interval again, so only the last of several quick moves is
  // acted on. With 50 ms, moves at 0, 30 and 60 ms give one change at 110 ms.
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { TreeChangeTimer->start(); });
  connect(TreeView, &QTreeWidget::itemExpanded, this, [this] { TreeView->viewport()->update(); });
  connect(TreeView, &QTreeWidget::itemCollapsed, this, [this] { TreeView->viewport()->update(); });
  connect(TreeView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& Position) { CatchAtEdge(this, [&] { TreeViewContextPopup(Position); }); });

  PageControl = new QTabWidget(splitter);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  TabView = new QWidget;
  Viewer = new plat::TRichView(rvStyle, TabView);
  Viewer->setObjectName(QStringLiteral("Viewer"));
  Viewer->RVFOptions = ViewerRVFOptions;
  Viewer->setReadOnly(true);
  auto* viewLayout = new QVBoxLayout(TabView);
  viewLayout->setContentsMargins(0, 0, 0, 0);
  viewLayout->addWidget(Viewer);
  TabEdit = CreateEditPage();
  DebugTab = new QWidget;
  TabSearch = new QWidget;
  SearchResults = new QTreeWidget(TabSearch);
  SearchResults->setObjectName(QStringLiteral("SearchResults"));
  SearchResults->setRootIsDecorated(false);
  SearchResults->setHeaderLabels({QStringLiteral("Рецепт"), QStringLiteral("Раздел")});
  auto* searchLayout = new QVBoxLayout(TabSearch);
  searchLayout->setContentsMargins(0, 0, 0, 0);
  searchLayout->addWidget(SearchResults);
  // The view page must stay first, since FormCreate selects it by index 0. The pages it hides are
  // found with indexOf and may change places.
  PageControl->addTab(TabView, QStringLiteral("Просмотр"));
  PageControl->addTab(TabEdit, QStringLiteral("Редактирование"));
  PageControl->addTab(DebugTab, QStringLiteral("Debug"));
  PageControl->addTab(TabSearch, QStringLiteral("Результаты поиска"));

  // Index 1 is the page control, so extra width goes to the pages and not to the tree.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 520});
  setWidget(splitter);

  // As a child of the splitter it is deleted by the destructor's delete widget(), while rvStyle
  // still exists. Hidden, it takes no room beside the tree and the pages.
  tmpRV = new plat::TRichViewEdit(rvStyle, splitter);
  tmpRV->setObjectName(QStringLiteral("tmpRV"));
  tmpRV->RVFOptions = HiddenEditorRVFOptions;
  tmpRV->hide();

  PopupMenu1 = new QMenu(this);
  ConnectSearchEvents();

  DB.MaxConnections = 500;
  DB.MultiUser = false;
  DB.Exclusive = false;
  DB.SetSessionName("Default");
  TblRecipes.SetTableName("Recipes");
  TblSettings.SetTableName("Settings");
}

// The page is returned without a parent, and the caller's addTab takes ownership of it. The
// editors made here keep a reference to rvStyle, like the viewer.
QWidget* TBookForm::CreateEditPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  LabelName = new QLabel(QStringLiteral("Название рецепта"), page);
  NameEdit = new QLineEdit(page);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  // QLineEdit applies the limit to text set by code too, so a longer name put into this box is cut
  // to 255 characters.
  NameEdit->setMaxLength(kNameMaxLength);
  LabelName->setBuddy(NameEdit);
  layout->addWidget(LabelName);
  layout->addWidget(NameEdit);

  PageControl1 = new QTabWidget(page);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  SheetDescr = new QWidget;
  SheetIngredients = new QWidget;
  SheetPreparation = new QWidget;
  SheetComment = new QWidget;
  edDescr = NewEditor(rvStyle, SheetDescr, "edDescr");
  edStruct = NewEditor(rvStyle, SheetIngredients, "edStruct");
  edCook = NewEditor(rvStyle, SheetPreparation, "edCook");
  edComment = NewEditor(rvStyle, SheetComment, "edComment");
  PageControl1->addTab(SheetDescr, QStringLiteral("Описание"));
  PageControl1->addTab(SheetIngredients, QStringLiteral("Состав"));
  PageControl1->addTab(SheetPreparation, QStringLiteral("Приготовление"));
  PageControl1->addTab(SheetComment, QStringLiteral("Примечание"));
  layout->addWidget(PageControl1, 1);

  auto* markRow = new QHBoxLayout;
  LabelMark = new QLabel(QStringLiteral("Оценка"), page);
  MarkCombo = new QComboBox(page);
  MarkCombo->setObjectName(QStringLiteral("MarkCombo"));
  MarkCombo->setIconSize(QSize(BookImageSize, BookImageSize));
  // The index of an entry is the rating itself, so 3 shows "Нормально". SignImageCount must not
  // exceed the five names in kMarkNames, or the loop reads past the array.
  for (int mark = 0; mark < SignImageCount; ++mark)
    MarkCombo->addItem(SignImage(mark), QString::fromUtf8(kMarkNames[mark]));
  LabelMark->setBuddy(MarkCombo);
  markRow->addWidget(LabelMark);
  markRow->addWidget(MarkCombo);
  markRow->addStretch(1);
  layout->addLayout(markRow);
  return page;
}

// Puts the new window into the state of a book not yet opened: flags cleared, only the view page
// visible, the style sheet reset. The editors' hooks are set before ShowCurrentItem runs at the
// end.
void TBookForm::FormCreate() {
  FFileName.clear();
  FChanging = false;
  FManualDeleting = false;
  isModified = false;
  SetCaption("Новая книга");
  PageControl->setCurrentIndex(0);
  PageControl1->setCurrentIndex(0);
  // A hidden tab keeps its index, unlike a removed one, so the page numbers stay stable and
  // SwitchPage has to step over hidden pages.
  PageControl->setTabVisible(PageControl->indexOf(TabSearch), false);
  PageControl->setTabVisible(PageControl->indexOf(TabEdit), false);
  PageControl->setTabVisible(PageControl->indexOf(DebugTab), false);
  ResetBookStyleSheet(rvStyle);
  // Config can be null, and the viewer then keeps the colour it has.
  if (Config) Viewer->SetColor(Config->BackGround);
  for (plat::TRichViewEdit* editor : {edDescr, edStruct, edCook, edComment}) {
    // The editor pointer is captured by value because the loop variable is gone when the hook
    // runs. The inner lambda may capture by reference, as it runs within the call.
    editor->OnCurTextStyleChanged = [this, editor] { CatchAtEdge(this, [&] { FHost.EditStyleChanged(*editor); }); };
    editor->OnCurParaStyleChanged = editor->OnCurTextStyleChanged;
    editor->OnStyleConversion = [this](plat::TCustomRichViewEdit& Sender, int StyleNo, int UserData,
                                       bool AppliedToText, int& NewStyleNo) {
      // NewStyleNo is passed on by reference, so the host's choice of style gets back to the
      // editor.
      FHost.rveStyleConversion(Sender, StyleNo, UserData, AppliedToText, NewStyleNo);
    };
  }
  ConnectItemEvents();
  ShowCurrentItem();
}

// Keeps the full path but shows only its last part. A name that is not empty also makes the
// destructor add the book to the recent files.
void TBookForm::SetFileName(const std::string& Value) {
  FFileName = Value;
  SetCaption(QFileInfo(QString::fromStdString(Value)).fileName().toStdString());
}

void TBookForm::SetCaption(const std::string& NewCaption) { setWindowTitle(QString::fromStdString(NewCaption)); }

void TBookForm::closeEvent(QCloseEvent* Event) {
  // Closing would take the book from under the run, which goes on when this returns.
  if (LongRunning()) {
    Event->ignore();
    return;
  }
  // Only a declined commit clears this. An error caught inside the block leaves it true, so the
  // window still closes after the error box.
  bool closes = true;
  CatchAtEdge(this, [&] {
    // The commit comes before DB.Close because it writes to the open book.
    if (isModified && !PostCurrentItem()) {
      closes = false;
      return;
    }
    // A selection change still waiting would look for its row in the closed book.
    TreeChangeTimer->stop();
    if (DB.Connected()) DB.Close();
  });
  if (!closes) {
    Event->ignore();
    return;
  }
  // The base class accepts the event, and WA_DeleteOnClose then has the window deleted.
  QMdiSubWindow::closeEvent(Event);
}

void TBookForm::TreeViewContextPopup(const QPoint& Position) {
  // A right click selects the node under the pointer first, so that the menu's commands apply to
  // it. Over empty space itemAt gives null and the selection stays. Position is in viewport
  // coordinates, which itemAt expects and mapToGlobal converts.
  if (QTreeWidgetItem* item = TreeView->itemAt(Position)) TreeView->setCurrentItem(item);
  if (QMenu* menu = FHost.TreePopupMenu()) menu->popup(TreeView->viewport()->mapToGlobal(Position));
}

// Ctrl+Tab and Ctrl+F6 go forward, and with Shift they go back. Forward is written only when the
// answer is true.
bool TBookForm::IsWindowSwitchKey(const QKeyEvent& Key, bool& Forward) {
  if (!(Key.modifiers() & Qt::ControlModifier)) return false;
  const bool shift = Key.modifiers() & Qt::ShiftModifier;
  switch (Key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_F6:
      Forward = !shift;
      return true;
    // Qt reports Shift+Tab as a key of its own, so this case needs no look at the Shift state.
    case Qt::Key_Backtab:
      Forward = false;
      return true;
    default:
      return false;
  }
}

void TBookForm::SwitchPage(bool Forward) {
  const int count = PageControl->count();
  int index = PageControl->currentIndex();
  for (int step = 0; step < count; ++step) {
    // Going back adds count - 1 instead of subtracting 1, which keeps the remainder from being
    // negative. With four pages of which 0 and 3 are visible, back from 0 gives (0 + 3) % 4 = 3 at
    // once, and forward passes 1 and 2 to reach 3. After count steps the search is back at its
    // start, so a sole visible page stays.
    index = (index + (Forward ? 1 : count - 1)) % count;
    if (PageControl->isTabVisible(index)) {
      PageControl->setCurrentIndex(index);
      return;
    }
  }
}

// The area's switching keys, while the window or a control in it has the focus,
// switch its pages. The filter sits on the application, so it sees the keys before
// the area does.
bool TBookForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Qt sends ShortcutOverride before the key press itself. Accepting it keeps the key from being
  // used up as a shortcut, so that it arrives here as a KeyPress.
  if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::ShortcutOverride) return false;
  auto* target = qobject_cast<QWidget*>(Watched);
  QWidget* focus = QApplication::focusWidget();
  // An application filter is shown the events of every object, and an unhandled key travels on to
  // parent widgets. Taking only the delivery to the focus widget handles a key once and leaves the
  // keys of other windows alone.
  if (target == nullptr || focus == nullptr || target != focus || !(focus == this || isAncestorOf(focus)))
    return false;
  bool forward = true;
  if (!IsWindowSwitchKey(*static_cast<QKeyEvent*>(Event), forward)) return false;
  // The page moves on the press only, as acting on ShortcutOverride too would move it twice for
  // one key.
  if (Event->type() == QEvent::KeyPress) CatchAtEdge(this, [&] { SwitchPage(forward); });
  Event->accept();
  // True ends the delivery, so neither the focused control nor the area acts on the key as well.
  return true;
}

}  // namespace larderix
