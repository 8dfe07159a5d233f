/*
 * Builds the main window and runs its life from construction to the saving of its state. Commands
 * are named actions that ConnectActions ties to methods here or to the active book window, while
 * UpdateActions works out from the current book, tree node and editor which of them are enabled.
 * Focus and window changes start a timer that leads to UpdateActions, and an application-wide
 * event filter gives the window's shortcuts priority. The toolbar layout is loaded at the first
 * show. Closing shuts the book windows first, then FormDestroy stores everything and frees the
 * settings.
 */
#include "app/mainwindow/LarderixMainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/ConvertImagesForm.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/LinkForm.h"
#include "app/dialogs/PicturePropForm.h"
#include "app/dialogs/MyCustomizeForm.h"
#include "app/dialogs/SortForm.h"
#include "app/mainwindow/MainActions.h"
#include "app/progress/InputGuard.h"
#include "app/settings/Config.h"
#include "app/settings/SettingsStore.h"
#include "platform/richtext/RVActions.h"
#include "platform/richtext/RVFontNameCombo.h"
#include "platform/rtl/Exception.h"
#include "platform/toolbar/SpTBXCustomizer.h"
#include "platform/toolbar/SpTBXToolbar.h"

namespace larderix {
namespace {

// These strings name entries in the stored settings: changing one makes the window miss what was
// saved under the old name.
constexpr const char* kToolbarKey = "Toolbar";
constexpr const char* kPlacementKey = "LarderixMainForm/Placement";
constexpr const char* kFixToolbarsOption = "FixToolbars";
constexpr const char* kHearthwayAddress = "https://hearthway.example.org/";

}  // namespace

TLarderixMainForm::TLarderixMainForm(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName(QStringLiteral("LarderixMainForm"));
  setWindowTitle(QString::fromUtf8(ApplicationTitle));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  resize(856, 561);

  MdiArea = new QMdiArea(this);
  setCentralWidget(MdiArea);
  StatusBarLabel = new QLabel(this);
  StatusBarLabel->setObjectName(QStringLiteral("StatusBarLabel"));
  StatusBarLabel->setMinimumHeight(22);
  statusBar()->addWidget(StatusBarLabel, 1);

  PicturePropForm = new TPicturePropForm(this);
  LinkForm = new TLinkForm(this);
  SortForm = new TSortForm(this);
  ConvertImagesForm = new TConvertImagesForm(this);
  // The actions come before the toolbars, menus and connections below, which look them up or hold
  // them.
  MakeMainActions(*this);
  RVActions = new plat::TRVActionKit(this);
  // Adding the actions to the window lets their shortcuts work without a menu, and fills the
  // actions() list that eventFilter searches.
  addActions(findChildren<QAction*>(Qt::FindDirectChildrenOnly));
  for (int id = 0; id < plat::RVActionCount; ++id) addAction(RVActions->Action(plat::TRVActionId(id)));

  MakeToolbars();
  MakeMenus();
  MakePopupMenus();
  ConnectActions();
  ConnectEditorCommands();

  SpTBXCustomizer1 = new plat::TSpTBXCustomizer(*this);
  SpTBXCustomizer1->OnGetCustomizeForm = [](plat::TSpTBXCustomizer& Customizer) {
    return new TMyCustomizeForm(Customizer);
  };
  // Has to follow the making of the toolbars, because it offers the commands that they do not
  // hold.
  OfferUnplacedCommands();
  SpTBXCustomizer1->OnLoad = [this](const plat::TCustomizerExtraOptions& Options) {
    const auto fixed = Options.find(QString::fromLatin1(kFixToolbarsOption));
    // A store without this option leaves the state set by ConnectActions, which is fixed.
    if (fixed == Options.end()) return;
    Action(QStringLiteral("actFixToolbars"))->setChecked(fixed.value() == QLatin1String("1"));
    // setChecked emits toggled only on a change, so this call brings the toolbars in line even
    // when the value was the same.
    actFixToolbarsExecute(Action(QStringLiteral("actFixToolbars"))->isChecked());
  };
  SpTBXCustomizer1->OnSave = [this](plat::TCustomizerExtraOptions& Options) {
    Options[QString::fromLatin1(kFixToolbarsOption)] =
        Action(QStringLiteral("actFixToolbars"))->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
  };

  FormCreate();
  GuardWaits(IdHTTP);
  // The rules run once the event that changed what they look at is over: a window
  // being destroyed moves the focus while its controls go.
  FActionUpdate.setSingleShot(true);
  FActionUpdate.setInterval(0);
  connect(&FActionUpdate, &QTimer::timeout, this, [this] { UpdateActions(); });
  // Starting a running timer restarts it, so several focus changes within one event lead to a
  // single update.
  connect(qApp, &QApplication::focusChanged, &FActionUpdate, qOverload<>(&QTimer::start));
  connect(MdiArea, &QMdiArea::subWindowActivated, &FActionUpdate, qOverload<>(&QTimer::start));
  // Installed on the application, the filter sees the events of every object in the program, so
  // eventFilter has to narrow them down itself.
  qApp->installEventFilter(this);
  UpdateActions();
}

// The filter goes first, so that no event reaches eventFilter while the window is coming apart.
TLarderixMainForm::~TLarderixMainForm() {
  qApp->removeEventFilter(this);
  // Book windows tell the main window when they go: they go while it is whole.
  qDeleteAll(MdiArea->findChildren<TBookForm*>());
}

// Searches the window's direct children by object name and gives null when nothing matches; the
// callers here use the result unchecked, so their names must exist.
QAction* TLarderixMainForm::Action(const QString& Name) const {
  if (auto* own = findChild<QAction*>(Name, Qt::FindDirectChildrenOnly)) return own;
  return nullptr;
}

void TLarderixMainForm::FormCreate() {
  MRUList.SetDelimitedText(Config->RecentFiles);
  std::unique_ptr<QSettings> store = OpenSettingsStore();
  // With no stored placement the restore fails and the size set in the constructor remains.
  restoreGeometry(store->value(QString::fromLatin1(kPlacementKey)).toByteArray());
}

void TLarderixMainForm::ShowHint(const QString& Hint) { StatusBarLabel->setText(Hint); }

void TLarderixMainForm::UpdateActions() {
  TActionState state;
  if (TBookForm* form = ActiveBookForm()) {
    state.BookWindow = true;
    state.ReadOnlyBook = form->isReadOnly();
    if (QTreeWidgetItem* node = form->TreeView->currentItem()) {
      state.SelectedNode = true;
      // A top-level node has no parent item; the invisible root stands in, so its siblings can be
      // counted the same way.
      QTreeWidgetItem* parent = node->parent() ? node->parent() : form->TreeView->invisibleRootItem();
      const int index = parent->indexOfChild(node);
      // With three siblings, index 0 has a next one but no previous one; an only child has
      // neither.
      state.PreviousSibling = index > 0;
      state.NextSibling = index + 1 < parent->childCount();
    }
  }
  // The editors of a read-only book take no edit, from the keyboard or from a command.
  state.EditorFocused = Editor() != nullptr && !state.ReadOnlyBook;
  ApplyActionRules(*this, state);
  RVActions->UpdateActions();
  cbFontName->setEnabled(state.EditorFocused);
  cbFontSize->setEnabled(state.EditorFocused);
}

void TLarderixMainForm::ConnectActions() {
  // Wraps a command in CatchAtEdge, since an exception must not pass through Qt's signal delivery.
  // The name must belong to an existing action.
  auto on = [this](const char* Name, std::function<void()> Command) {
    connect(Action(QString::fromLatin1(Name)), &QAction::triggered, this,
            [this, Command = std::move(Command)] { CatchAtEdge(this, Command); });
  };
  on("actFileNew", [this] { actFileNewClick(); });
  on("actFileOpen", [this] { actFileOpenClick(); });
  on("actSetup", [this] { actSetupClick(); });
  ConnectStructureActions();
  on("actFileSave", [this] {
    // The active window is looked up at the moment of the click, and without one the command does
    // nothing.
    if (TBookForm* form = ActiveBookForm()) form->Save();
  });
  on("actFileSaveAs", [this] {
    if (TBookForm* form = ActiveBookForm()) form->SaveAs();
  });
  on("actRecipeEdit", [this] {
    if (TBookForm* form = ActiveBookForm()) form->StartEditing();
  });
  on("actExpand", [this] { ExpandTree(true); });
  on("actCollapse", [this] { ExpandTree(false); });
  on("actTplCurrent", [this] {
    if (TBookForm* form = ActiveBookForm()) form->TplCurrent();
  });
  on("actTplAll", [this] {
    if (TBookForm* form = ActiveBookForm()) form->TplAll();
  });
  on("actConvertImages", [this] {
    if (TBookForm* form = ActiveBookForm()) form->ConvertImages();
  });
  on("actFileExit", [this] { close(); });
  on("actPrintSetup", [this] { actPrintSetupClick(); });
  on("actAbout", [this] { actAboutClick(); });
  on("actCloseAll", [this] { actCloseAllClick(); });
  on("CustomizeActionBars1", [this] { CustomizeActionBars1Click(); });
  ConnectBookReadCommands();
  on("actHearthwayLink", [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHearthwayAddress))); });
  QAction* fix = Action(QStringLiteral("actFixToolbars"));
  fix->setCheckable(true);
  // Checked before the signal is connected, so the handler does not run here; the direct call at
  // the end applies the state to the toolbars, which must exist by then.
  fix->setChecked(true);
  connect(fix, &QAction::toggled, this, [this](bool Checked) { actFixToolbarsExecute(Checked); });
  actFixToolbarsExecute(true);
}

void TLarderixMainForm::ExpandTree(bool Expand) {
  TBookForm* form = ActiveBookForm();
  if (!form) return;
  // Updates are held back so that a large tree is repainted once, not for every node.
  form->TreeView->setUpdatesEnabled(false);
  if (Expand)
    form->TreeView->expandAll();
  else
    form->TreeView->collapseAll();
  form->TreeView->setUpdatesEnabled(true);
}

void TLarderixMainForm::actFixToolbarsExecute(bool Checked) {
  TBToolbar1->setMovable(!Checked);
  TBToolbar2->setMovable(!Checked);
}

void TLarderixMainForm::actPrintSetupClick() {
  // The dialog edits the shared Printer, the same one BookPrinter hands to the book windows, so
  // the page setup applies to their printing.
  QPageSetupDialog dialog(&Printer, this);
  dialog.exec();
}

void TLarderixMainForm::actAboutClick() {
  TAboutBox box(this);
  box.exec();
}

void TLarderixMainForm::CustomizeActionBars1Click() { SpTBXCustomizer1->Show(); }

void TLarderixMainForm::SpTBXCustomizer1Load() {
  std::unique_ptr<QSettings> store = OpenSettingsStore();
  SpTBXCustomizer1->Load(*store, QString::fromLatin1(kToolbarKey));
}

void TLarderixMainForm::SpTBXCustomizer1Save() {
  std::unique_ptr<QSettings> store = OpenSettingsStore();
  SpTBXCustomizer1->Save(*store, QString::fromLatin1(kToolbarKey));
  // QSettings writes late and does not throw; the sync forces the write so that the status checked
  // next shows whether it worked.
  store->sync();
  if (store->status() != QSettings::NoError)
    throw plat::Exception("Unable to write to " + store->fileName().toStdString());
}

void TLarderixMainForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (FShownOnce) return;
  // Set before the load, so a failed load is not tried again at the next show.
  FShownOnce = true;
  CatchAtEdge(this, [this] { SpTBXCustomizer1Load(); });
}

void TLarderixMainForm::closeEvent(QCloseEvent* Event) {
  // One book window that stays open, for instance because the user cancels, keeps the main window
  // open with its settings intact.
  if (!actCloseAllClick()) {
    Event->ignore();
    return;
  }
  FormDestroy();
  Event->accept();
}

void TLarderixMainForm::FormDestroy() {
  // A second run would use the settings object after it was freed.
  if (FDestroyed) return;
  FDestroyed = true;
  // The recent list has to reach the settings object before the next step saves it.
  CatchAtEdge(this, [this] { Config->RecentFiles = MRUList.DelimitedText(); });
  CatchAtEdge(this, [] { Config->Save(); });
  CatchAtEdge(this, [this] {
    std::unique_ptr<QSettings> store = OpenSettingsStore();
    store->setValue(QString::fromLatin1(kPlacementKey), saveGeometry());
  });
  CatchAtEdge(this, [this] { SpTBXCustomizer1Save(); });
  // Comes last, as the steps above still need the settings; code that can run later tests Config
  // for null.
  Config.reset();
}

bool TLarderixMainForm::event(QEvent* Event) {
  if (Event->type() == QEvent::StatusTip) {
    ShowHint(static_cast<QStatusTipEvent*>(Event)->tip());
    // Handled here because QMainWindow would show the tip as a temporary status bar message, which
    // hides StatusBarLabel.
    return true;
  }
  return QMainWindow::event(Event);
}

bool TLarderixMainForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The window's shortcuts come before a control's own use of the key (an editor
  // would keep Ctrl+Del to delete a word): an override that no control accepts lets
  // the enabled action of the key run.
  if (Event->type() == QEvent::ActionAdded && (Watched == TBToolbar1 || Watched == TBToolbar2))
    QTimer::singleShot(0, this, [this] { AttachOpenButtonMenu(); });
  if (FontBoxKeyDown(Watched, Event)) return true;
  if (Event->type() == QEvent::ShortcutOverride) {
    auto* widget = qobject_cast<QWidget*>(Watched);
    // Keys pressed in dialogs and other top-level windows keep their usual meaning.
    if (widget && widget->window() == this) {
      const auto* key = static_cast<QKeyEvent*>(Event);
      const QKeySequence pressed(key->keyCombination());
      for (QAction* action : actions())
        if (action->isEnabled() && action->shortcut() == pressed) return true;
    }
  }
  return QMainWindow::eventFilter(Watched, Event);
}

}  // namespace larderix
