// The menus, toolbars and popup menus of the main window, in the order the user sees
// them.

#include <QActionGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QUrl>

#include "app/mainwindow/LarderixMainForm.h"
#include "app/mainwindow/MdiArrangement.h"
#include "platform/richtext/RVActions.h"
#include "platform/richtext/RVFontNameCombo.h"
#include "platform/toolbar/SkinManager.h"
#include "platform/toolbar/SpTBXCustomizer.h"
#include "platform/toolbar/SpTBXToolbar.h"

namespace larderix {
namespace {

using Id = plat::TRVActionId;

// The kit's actions by the names the toolbar layout stores them under, in the kit's order.
const char* const KitActionNames[] = {
    "rvActionCut1", "rvActionCopy1", "rvActionPaste1", "rvActionPasteSpecial1", "rvActionUndo1", "rvActionRedo1",
    "rvActionSelectAll1", "rvActionFind1", "rvActionFindNext1", "rvActionReplace1", "rvActionChangeCase1",
    "rvActionInsertPageBreak1", "rvActionRemovePageBreak1", "rvActionFonts1", "rvActionFontColor1",
    "rvActionTextHighlight1", "rvActionParagraph1", "rvActionParaList1", "rvActionFontBold1",
    "rvActionFontItalic1", "rvActionFontUnderline1", "rvActionFontStrikeout1", "rvActionSuperscript1",
    "rvActionSubscript1", "rvActionFontGrowOnePoint1", "rvActionFontShrinkOnePoint1", "rvActionAlignLeft1",
    "rvActionAlignCenter1", "rvActionAlignRight1", "rvActionAlignJustify1", "rvActionParaBullets1",
    "rvActionParaNumbering1", "rvActionIndentDec1", "rvActionIndentInc1", "rvActionShowSpecialCharacters1",
    "rvActionInsertHLine1", "rvActionInsertSymbol1", "rvActionInsertTable1", "rvActionTableInsertColLeft1",
    "rvActionTableInsertColRight1", "rvActionTableInsertRowsAbove1", "rvActionTableInsertRowsBelow1",
    "rvActionTableDeleteTable1", "rvActionTableDeleteCols1", "rvActionTableDeleteRows1", "rvActionTableSelectTable1",
    "rvActionTableSelectCols1", "rvActionTableSelectRows1", "rvActionTableSelectCell1", "rvActionTableCellVAlignDefault1",
    "rvActionTableCellVAlignTop1", "rvActionTableCellVAlignMiddle1", "rvActionTableCellVAlignBottom1",
    "rvActionTableCellLeftBorder1", "rvActionTableCellRightBorder1", "rvActionTableCellTopBorder1",
    "rvActionTableCellBottomBorder1", "rvActionTableCellAllBorders1", "rvActionTableCellNoBorders1",
    "rvActionTableMergeCells1", "rvActionTableSplitCells1", "rvActionTableGrid1", "rvActionTableProperties1",
    "rvActionItemProperties1",
};
// MakeToolbars uses an action's id as the index into this table, so the names must stand in id
// order. The assert compares only the counts: two names swapped would still compile and give both
// actions the wrong name.
static_assert(std::size(KitActionNames) == plat::RVActionCount);

const int FontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

constexpr const char* kForumAddress = "https://forum.larderix.example.org/";

// Adds items to Menu: an action name of the window, "-" for a separator, or "rv:"
// followed by nothing else (kit actions are added through their ids).
class TMenuFiller {
public:
  // Target is a plain QWidget, so the same chain fills toolbars as well as menus. The filler only
  // borrows both references and is meant to live for one statement.
  TMenuFiller(TLarderixMainForm& Form, QWidget& Target) : FForm(Form), FTarget(Target) {}
  // The window's one QAction is added, not a copy, so its text and enabled state are the same
  // wherever it is shown. Hiding it hides it everywhere. A widget holds an action once: adding it
  // to the same target again moves it to the end.
  TMenuFiller& Own(const char* Name) {
    FTarget.addAction(FForm.Action(QString::fromLatin1(Name)));
    return *this;
  }
  TMenuFiller& Kit(Id Action) {
    FTarget.addAction(FForm.RVActions->Action(Action));
    return *this;
  }
  // Each call makes a new action, because one separator added twice to a target would only move.
  // The target is its parent and deletes it.
  TMenuFiller& Separator() {
    QAction* separator = new QAction(&FTarget);
    separator->setSeparator(true);
    FTarget.addAction(separator);
    return *this;
  }

private:
  TLarderixMainForm& FForm;
  QWidget& FTarget;
};

// Parent owns the new menu and appends it at once, so the place of this call among the fillers
// decides where the submenu stands.
QMenu* SubMenu(QMenu& Parent, const char* Title) {
  QMenu* menu = Parent.addMenu(QString::fromUtf8(Title));
  return menu;
}

// An item of Menu that shows and runs Source, so that Menu can hide it alone.
QAction* MirrorAction(QAction& Source, QMenu& Menu) {
  QAction* mirror = Menu.addAction(Source.text());
  // Text and enabled state are the only things copied. Visibility is left out on purpose, since it
  // is what the mirror must have for itself. Changing the mirror makes the mirror emit its signal,
  // not Source, so the two do not call each other in a loop.
  auto follow = [mirror, &Source] {
    mirror->setText(Source.text());
    mirror->setEnabled(Source.isEnabled());
  };
  // The changed signal reports later changes only, so the first call takes over the enabled state
  // Source has now.
  follow();
  // With the mirror as context object the connection ends when the mirror is deleted, and the
  // lambda never runs on a dead pointer.
  QObject::connect(&Source, &QAction::changed, mirror, follow);
  QObject::connect(mirror, &QAction::triggered, &Source, &QAction::trigger);
  return mirror;
}

// Shared by the recipe menu, the tree popup and the view popup. Each gets a submenu of its own,
// but the three export actions inside are the same objects.
void FillExportMenu(TLarderixMainForm& Form, QMenu& Parent) {
  TMenuFiller(Form, *SubMenu(Parent, "Сохранить как")).Own("actExportHtml").Own("actExportRtf").Own("actExportTxt");
}

}  // namespace

// Has to run before MakeMenus and MakePopupMenus, which both take the show/hide actions of the two
// toolbars made here.
void TLarderixMainForm::MakeToolbars() {
  // Walks the ids from 0 to RVActionCount - 1, so id 0 becomes "rvActionCut1", id 1
  // "rvActionCopy1" and so on.
  for (int id = 0; id < plat::RVActionCount; ++id)
    RVActions->Action(Id(id))->setObjectName(QString::fromLatin1(KitActionNames[id]));
  // Toolbar buttons show the icon text, while menus show the action's text, so this caption is for
  // the toolbar.
  RVActions->Action(Id::InsertTable)->setIconText(QStringLiteral("Таблица..."));

  TBToolbar1 = new plat::TSpTBXToolbar(QStringLiteral("Стандартная"), this);
  TBToolbar1->setObjectName(QStringLiteral("TBToolbar1"));
  addToolBar(TBToolbar1);
  TMenuFiller(*this, *TBToolbar1)
      .Own("actFileNew").Own("actFileOpen").Own("actFileSave").Separator()
      .Own("actPrint").Own("actPrintPreview").Separator()
      .Own("actNewSection").Own("actNewSubSection").Own("actNewRecipe").Separator()
      .Own("actRecipeEdit").Own("actRecipeDelete").Separator()
      .Own("actRecipeMoveUp").Own("actRecipeMoveDown").Separator()
      .Own("actSearchRecipes").Own("actSetup").Separator()
      .Own("actHearthwayLink").Own("actAbout");
  OpenButtonMenu = new QMenu(this);
  // Filled anew at each opening, so the menu follows the recent list without being told of
  // changes.
  connect(OpenButtonMenu, &QMenu::aboutToShow, this, [this] { FillRecentMenu(*OpenButtonMenu); });
  AttachOpenButtonMenu();
  TBToolbar1->installEventFilter(this);

  TBToolbar2 = new plat::TSpTBXToolbar(QStringLiteral("Редактирование"), this);
  TBToolbar2->setObjectName(QStringLiteral("TBToolbar2"));
  // Each toolbar on a row of its own: side by side neither would fit the window.
  addToolBarBreak();
  addToolBar(TBToolbar2);
  cbFontName = new plat::TRVFontNameCombo(TBToolbar2);
  cbFontName->setObjectName(QStringLiteral("cbFontName"));
  cbFontName->setToolTip(QStringLiteral("Шрифт"));
  cbFontSize = new QComboBox(TBToolbar2);
  cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
  // The list only suggests sizes; being editable, the box also takes one that is not in it, such
  // as 13.
  cbFontSize->setEditable(true);
  cbFontSize->setToolTip(QStringLiteral("Размер шрифта"));
  for (int size : FontSizes) cbFontSize->addItem(QString::number(size));
  // The first toolbar gets its filter after its items, this one before them. The filter therefore
  // also sees the events sent while the items below are added.
  TBToolbar2->installEventFilter(this);
  // addWidget wraps the box in an action and returns that action. It gets a name of its own
  // because a toolbar's contents are a list of actions, not of widgets.
  TBToolbar2->addWidget(cbFontName)->setObjectName(QStringLiteral("cbFontNameItem"));
  TBToolbar2->addWidget(cbFontSize)->setObjectName(QStringLiteral("cbFontSizeItem"));
  TMenuFiller(*this, *TBToolbar2)
      .Separator()
      .Kit(Id::Bold).Kit(Id::Italic).Kit(Id::Underline).Kit(Id::Superscript).Kit(Id::Subscript).Separator()
      .Kit(Id::FontGrow).Kit(Id::FontShrink).Separator()
      .Kit(Id::TextColor).Kit(Id::TextHighlight).Separator()
      .Kit(Id::AlignLeft).Kit(Id::AlignCenter).Kit(Id::AlignRight).Kit(Id::AlignJustify).Separator()
      .Kit(Id::Bullets).Kit(Id::Numbering).Separator()
      .Kit(Id::IndentDec).Kit(Id::IndentInc).Kit(Id::ShowSpecialCharacters).Separator()
      .Own("actInsertPicture").Kit(Id::InsertTable).Own("actLinkInsert").Own("actEditorInsertCelsius").Separator()
      .Kit(Id::Undo).Kit(Id::Redo).Separator()
      .Kit(Id::Cut).Kit(Id::Copy).Kit(Id::Paste);
}

// Needs the toolbars and MdiArea to exist already. Menus whose contents change are connected to a
// fill method here and rebuilt each time they open.
void TLarderixMainForm::MakeMenus() {
  MainMenu = menuBar();
  MainMenu->setObjectName(QStringLiteral("MainMenu"));

  QMenu* file = MainMenu->addMenu(QStringLiteral("Файл"));
  TMenuFiller(*this, *file)
      .Own("actFileNew").Own("actFileOpen").Own("actFileSave").Own("actFileSaveAs").Separator()
      .Own("actPrintSetup").Own("actPrintPreview").Own("actPrint").Separator()
      .Own("actFileExit").Separator();
  // The recent books share the File menu with the fixed commands. FillRecentMenu appends them, so
  // they land below the separator that follows actFileExit, and it removes only items it has
  // marked itself.
  MRUMenu = file;
  connect(file, &QMenu::aboutToShow, this, [this] { FillRecentMenu(*MRUMenu); });

  QMenu* recipe = MainMenu->addMenu(QStringLiteral("Рецепт"));
  TMenuFiller(*this, *recipe)
      .Own("actNewSection").Own("actNewSubSection").Own("actNewRecipe").Separator()
      .Own("actRecipeEdit").Own("actRecipeDelete").Separator()
      .Own("actRecipeMoveUp").Own("actRecipeMoveDown").Separator();
  FillExportMenu(*this, *recipe);

  QMenu* view = MainMenu->addMenu(QStringLiteral("Вид"));
  SkinMenu = SubMenu(*view, "Темы оформления");
  connect(SkinMenu, &QMenu::aboutToShow, this, [this] { FillSkinMenu(); });
  // Filled once right away, so the submenu has its items before it is first opened; later openings
  // rebuild it to move the tick to the current skin.
  FillSkinMenu();
  QMenu* toolbars = SubMenu(*view, "Панели инструментов");
  // These are the toolbars' own toggle actions. The toolbar popup menu shows the same objects, so
  // the ticks in both places agree.
  toolbars->addAction(TBToolbar1->toggleViewAction());
  toolbars->addAction(TBToolbar2->toggleViewAction());
  TMenuFiller(*this, *toolbars).Separator().Own("actFixToolbars").Own("CustomizeActionBars1");
  TMenuFiller(*this, *view).Own("actSort").Own("actExpand").Own("actCollapse");

  QMenu* edit = MainMenu->addMenu(QStringLiteral("Правка"));
  TMenuFiller(*this, *edit)
      .Kit(Id::Undo).Kit(Id::Redo).Separator()
      .Kit(Id::Cut).Kit(Id::Copy).Kit(Id::Paste).Kit(Id::PasteSpecial).Kit(Id::SelectAll).Separator()
      .Kit(Id::Find).Kit(Id::FindNext).Kit(Id::Replace).Separator()
      .Kit(Id::ChangeCase).Separator()
      .Kit(Id::InsertPageBreak).Kit(Id::RemovePageBreak);

  QMenu* format = MainMenu->addMenu(QStringLiteral("Формат"));
  TMenuFiller(*this, *format)
      .Kit(Id::Font).Kit(Id::TextColor).Kit(Id::TextHighlight).Kit(Id::Paragraph).Kit(Id::List).Separator()
      .Kit(Id::IndentDec).Kit(Id::IndentInc).Separator();
  // The submenu is appended the moment SubMenu runs. That is why the menu is filled in three
  // statements: the items before the submenu, the submenu, then the items after it.
  TMenuFiller(*this, *SubMenu(*format, "Шаблон")).Own("actTplCurrent").Own("actTplAll");
  TMenuFiller(*this, *format).Separator().Own("actConvertImages");

  QMenu* insert = MainMenu->addMenu(QStringLiteral("Вставка"));
  TMenuFiller(*this, *insert)
      .Own("actInsertPicture").Own("actLinkInsert").Kit(Id::InsertHLine).Kit(Id::InsertSymbol)
      .Own("actEditorInsertCelsius");

  QMenu* table = MainMenu->addMenu(QStringLiteral("Таблица"));
  TMenuFiller(*this, *table).Kit(Id::InsertTable);
  TMenuFiller(*this, *SubMenu(*table, "Вставить"))
      .Kit(Id::TableInsertColLeft).Kit(Id::TableInsertColRight)
      .Kit(Id::TableInsertRowAbove).Kit(Id::TableInsertRowBelow);
  TMenuFiller(*this, *SubMenu(*table, "Удалить")).Kit(Id::TableDelete).Kit(Id::TableDeleteCols).Kit(Id::TableDeleteRows);
  TMenuFiller(*this, *SubMenu(*table, "Выделить"))
      .Kit(Id::TableSelect).Kit(Id::TableSelectCols).Kit(Id::TableSelectRows).Kit(Id::TableSelectCell);
  TMenuFiller(*this, *SubMenu(*table, "Выравнивание в ячейке"))
      .Kit(Id::CellVAlignDefault).Kit(Id::CellVAlignTop).Kit(Id::CellVAlignMiddle).Kit(Id::CellVAlignBottom);
  TMenuFiller(*this, *SubMenu(*table, "Рамка ячейки"))
      .Kit(Id::CellBorderLeft).Kit(Id::CellBorderRight).Kit(Id::CellBorderTop).Kit(Id::CellBorderBottom)
      .Kit(Id::CellBorderAll).Kit(Id::CellBorderNone);
  TMenuFiller(*this, *table)
      .Kit(Id::TableMergeCells).Kit(Id::TableSplitCells).Kit(Id::TableGrid).Kit(Id::TableProperties);

  QMenu* service = MainMenu->addMenu(QStringLiteral("Сервис"));
  TMenuFiller(*this, *service).Own("actSearchRecipes").Own("actShowStatistics").Separator().Own("actSetup");

  WindowMenu = MainMenu->addMenu(QStringLiteral("Окно"));
  WindowMenu->addAction(QStringLiteral("Закрыть"), MdiArea, &QMdiArea::closeActiveSubWindow);
  WindowMenu->addAction(QStringLiteral("Каскад"), MdiArea, &QMdiArea::cascadeSubWindows);
  WindowMenu->addAction(QStringLiteral("Черепица горизонтально"), this,
                        [this] { TileSubWindows(*MdiArea, Qt::Vertical); });
  WindowMenu->addAction(QStringLiteral("Черепица вертикально"), this,
                        [this] { TileSubWindows(*MdiArea, Qt::Horizontal); });
  WindowMenu->addAction(QStringLiteral("Минимизировать все"), this, [this] {
    for (QMdiSubWindow* window : MdiArea->subWindowList()) window->showMinimized();
  });
  WindowMenu->addAction(QStringLiteral("Упорядочить"), this, [this] { ArrangeMinimizedSubWindows(*MdiArea); });
  // The last separator divides the fixed commands from the book windows, which FillWindowList
  // appends after it.
  TMenuFiller(*this, *WindowMenu).Separator().Own("actCloseAll").Separator();
  connect(WindowMenu, &QMenu::aboutToShow, this, [this] { FillWindowList(); });

  QMenu* help = MainMenu->addMenu(QStringLiteral("Справка"));
  TMenuFiller(*this, *help).Own("actHearthwayLink");
  help->addAction(QStringLiteral("Форум поддержки программы"), this,
                  [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kForumAddress))); });
  TMenuFiller(*this, *help).Separator().Own("actAbout");

  // findChildren goes down through all levels, so submenus are covered too, but only those that
  // exist by now: keep this loop last. Slots run in the order they were connected, so a menu's
  // fill method runs before UpdateActions.
  for (QMenu* menu : MainMenu->findChildren<QMenu*>())
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

// Run it after MakeToolbars, whose toggle actions go into the last menu. The window is the parent
// of these menus, so the loop at the end of MakeMenus does not reach them.
void TLarderixMainForm::MakePopupMenus() {
  TreeMenu = new QMenu(this);
  TreeMenu->setObjectName(QStringLiteral("TreePopupMenu"));
  TMenuFiller(*this, *TreeMenu)
      .Own("actNewSection").Own("actNewSubSection").Own("actNewRecipe").Separator()
      .Own("actRecipeEdit").Own("actRecipeDelete").Separator()
      .Own("actRecipeMoveUp").Own("actRecipeMoveDown").Separator()
      .Own("actSort").Own("actExpand").Own("actCollapse").Separator();
  FillExportMenu(*this, *TreeMenu);

  EditPopupMenu = new QMenu(this);
  EditPopupMenu->setObjectName(QStringLiteral("EditPopupMenu"));
  TMenuFiller(*this, *EditPopupMenu)
      .Kit(Id::Undo).Separator()
      .Kit(Id::Cut).Kit(Id::Copy).Kit(Id::Paste).Separator()
      .Kit(Id::SelectAll).Separator()
      .Kit(Id::Font).Kit(Id::Paragraph).Kit(Id::List);
  // Made without the filler, which returns no pointer to its separators. This one is kept in a
  // member so that it can be shown or hidden by itself.
  EditMenuPictureSeparator = EditPopupMenu->addSeparator();
  TMenuFiller(*this, *EditPopupMenu)
      .Own("actImageConvertJpeg").Own("actImageSaveToFile").Own("actImageRestoreSize").Separator();
  // Items the menu's rules hide stand in for actions that other menus show.
  EditMenuLinkInsert = MirrorAction(*Action(QStringLiteral("actLinkInsert")), *EditPopupMenu);
  QMenu* link = SubMenu(*EditPopupMenu, "Гиперссылка");
  // The submenu's entry in its parent is this action. Hiding the entry takes the whole submenu out
  // of the popup, while showing or hiding the QMenu itself would open or close it.
  EditMenuLinkSubmenu = link->menuAction();
  TMenuFiller(*this, *link).Own("actLinkInsert").Own("actLinkOpen").Own("actLinkCopy").Own("actLinkDelete");
  EditMenuPropertiesSeparator = EditPopupMenu->addSeparator();
  TMenuFiller(*this, *EditPopupMenu).Own("actImageProperties");
  // The action itself can be added, since no other menu built here shows it. The table properties
  // also stand in the Table menu, so below they need a mirror.
  EditMenuObjectProperties = RVActions->Action(Id::ObjectProperties);
  EditPopupMenu->addAction(EditMenuObjectProperties);
  EditMenuTableProperties = MirrorAction(*RVActions->Action(Id::TableProperties), *EditPopupMenu);

  ViewMenu = new QMenu(this);
  ViewMenu->setObjectName(QStringLiteral("ViewPopupMenu"));
  TMenuFiller(*this, *ViewMenu).Kit(Id::Copy).Kit(Id::SelectAll).Separator();
  FillExportMenu(*this, *ViewMenu);

  ToolbarPopupMenu = new QMenu(this);
  ToolbarPopupMenu->setObjectName(QStringLiteral("ToolbarPopupMenu"));
  ToolbarPopupMenu->addAction(TBToolbar1->toggleViewAction());
  ToolbarPopupMenu->addAction(TBToolbar2->toggleViewAction());
  TMenuFiller(*this, *ToolbarPopupMenu).Separator().Own("actFixToolbars").Own("CustomizeActionBars1");
  // This policy makes Qt emit the signal instead of calling the main window's own handler, so the
  // standard toolbar list of QMainWindow does not appear.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& Where) {
    // childAt returns the innermost widget, or null where there is none. On a toolbar button that
    // is the button, hence the look at its parent. Over the edit field of the size box the parent
    // is the box, not a toolbar, so no menu opens.
    QWidget* child = childAt(Where);
    if (child && (child == MainMenu || qobject_cast<QToolBar*>(child) || qobject_cast<QToolBar*>(child->parentWidget())))
      ToolbarPopupMenu->popup(mapToGlobal(Where));
  });
}

// A toolbar makes a new button whenever an action is put on it, and that button has no menu yet.
// The method can be called again at any time: it finds the present buttons and skips those already
// served.
void TLarderixMainForm::AttachOpenButtonMenu() {
  QAction* open = Action(QStringLiteral("actFileOpen"));
  // The loop dereferences both toolbars, so nothing is done until the second one is there.
  if (!TBToolbar2) return;
  for (QToolBar* toolbar : {static_cast<QToolBar*>(TBToolbar1), static_cast<QToolBar*>(TBToolbar2)}) {
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(open));
    // The button is null when the open action is not on this toolbar.
    if (!button || button->menu() == OpenButtonMenu) continue;
    // The button does not take ownership, so one menu can serve buttons on both toolbars; the
    // window remains its parent.
    button->setMenu(OpenButtonMenu);
    // Splits the button: the main part still runs the open command, and the arrow drops down the
    // recent books.
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

// Looks at the window's own actions and hands the customizer those that stand on neither toolbar.
// The result depends on what the toolbars hold at the time of the call, so they must have their
// contents first.
void TLarderixMainForm::OfferUnplacedCommands() {
  for (QAction* command : actions()) {
    const bool placed = TBToolbar1->actions().contains(command) || TBToolbar2->actions().contains(command);
    if (!placed) SpTBXCustomizer1->AddItem(command);
  }
}

void TLarderixMainForm::FillSkinMenu() {
  // Deletes the old items, which belong to this menu, so that repeated openings do not pile them
  // up.
  SkinMenu->clear();
  auto* group = new QActionGroup(SkinMenu);
  const QString current = plat::SkinManager().CurrentSkin();
  for (const QString& name : plat::SkinManager().SkinNames()) {
    // The lambda copies the name, because the loop's reference is gone by the time the item is
    // clicked.
    QAction* item = SkinMenu->addAction(name, this, [name] { plat::SkinManager().SetSkin(name); });
    item->setCheckable(true);
    item->setChecked(name == current);
    // An action group is exclusive by default, so ticking one skin unticks the others. If the
    // current skin is not among the names, no item is ticked.
    group->addAction(item);
  }
}

}  // namespace larderix
