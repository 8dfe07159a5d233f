/*
 * Builds the main window's commands from one table and keeps them enabled or disabled as the
 * window's state changes. MakeMainActions turns each row into a QAction child of the owner and
 * stores the row's rule and connected flag on the action itself. ApplyActionRules later reads both
 * back and combines them with a TActionState and the list of book-changing names. MakeMainActions
 * has to run first, and a command marked through SetActionConnected becomes available only at the
 * next ApplyActionRules call.
 */
#include "app/mainwindow/MainActions.h"

#include <algorithm>
#include <iterator>

#include <QKeySequence>
#include <QVariant>

#include "platform/richtext/CommandIcon.h"

namespace larderix {
namespace {

// QAction declares neither property, so setProperty adds them to the object at run time. An action
// that lacks the rule property did not come from this table, which is how ApplyActionRules tells
// the two kinds apart.
constexpr const char* kRuleProperty = "larderixRule";
constexpr const char* kConnectedProperty = "larderixConnected";

using R = TActionRule;

// The rows fill these fields by position, so a new field belongs at the end with a default value;
// anywhere else it would shift the values of the existing rows.
struct TActionRow {
  // Becomes the object name. Commands are connected by this string and BookChangingActions repeats
  // it, so a rename has to reach those places too.
  const char* Name;
  const char* Caption;
  // The freedesktop icon name ("" for none) and the label drawn where the theme has none.
  const char* IconName;
  const char* IconLabel;
  // An empty sequence, written {} in the rows, leaves the command without a shortcut.
  QKeySequence Shortcut;
  TActionRule Rule;
  // Whether the command works today; the rest wait for the book window to offer them.
  bool Connected;
  // The caption a toolbar button shows, when it differs.
  const char* ButtonCaption = nullptr;
  // The caption a menu shows, when it differs; the action's own caption is then its hint.
  const char* MenuCaption = nullptr;
};

// A row that sets only the menu caption has to pass nullptr for the button caption before it, as
// actHearthwayLink does.
const TActionRow ActionRows[] = {
    {"actFileNew", "Новый", "document-new", "Н", QKeySequence(Qt::CTRL | Qt::Key_N), R::Always, true},
    {"actFileOpen", "Открыть...", "document-open", "О", QKeySequence(Qt::CTRL | Qt::Key_O), R::Always, true},
    {"actFileSave", "Сохранить", "document-save", "С", QKeySequence(Qt::CTRL | Qt::Key_S), R::BookWindow, true},
    {"actFileSaveAs", "Сохранить как...", "document-save-as", "С…", {}, R::BookWindow, true},
    {"actPrintSetup", "Параметры печати...", "document-page-setup", "П…", {}, R::Always, true},
    {"actPrintPreview", "Предварительный просмотр", "document-print-preview", "П", {}, R::BookWindow, false, "Просмотр"},
    {"actPrint", "Печать...", "document-print", "П", QKeySequence(Qt::CTRL | Qt::Key_P), R::BookWindow, false},
    {"actFileExit", "Выход", "application-exit", "×", QKeySequence(Qt::ALT | Qt::Key_X), R::Always, true},
    {"actNewSection", "Новый раздел", "folder-new", "Р", {}, R::BookWindow, false},
    {"actNewSubSection", "Новый подраздел", "tab-new", "ПР", {}, R::BookWindow, false},
    {"actNewRecipe", "Новый рецепт", "list-add", "+", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_N), R::BookWindow, false},
    {"actRecipeEdit", "Редактировать", "accessories-text-editor", "Р", QKeySequence(Qt::Key_F4), R::SelectedNode, true},
    {"actRecipeDelete", "Удалить", "edit-delete", "×", QKeySequence(Qt::CTRL | Qt::Key_Delete), R::SelectedNode, false},
    {"actRecipeMoveUp", "Переместить вверх", "go-up", "↑", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Up), R::PreviousSibling,
     false, "Вверх"},
    {"actRecipeMoveDown", "Переместить вниз", "go-down", "↓", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Down), R::NextSibling,
     false, "Вниз"},
    {"actExportHtml", "HTML", "text-html", "H", {}, R::BookWindow, false},
    {"actExportRtf", "RTF", "x-office-document", "R", {}, R::BookWindow, false},
    {"actExportTxt", "Только текст (TXT)", "text-x-generic", "T", {}, R::BookWindow, false},
    {"actSort", "Сортировка", "view-sort-ascending", "АЯ", {}, R::BookWindow, false},
    {"actExpand", "Раскрыть все разделы", "zoom-in", "+", {}, R::BookWindow, true},
    {"actCollapse", "Закрыть все разделы", "zoom-out", "−", {}, R::BookWindow, true},
    {"actAbout", "О программе...", "help-about", "?", {}, R::Always, true},
    {"actTplCurrent", "Применить к выбранному рецепту", "preferences-desktop-font", "Ш", QKeySequence(Qt::CTRL | Qt::Key_T), R::SelectedNode, true},
    {"actTplAll", "Применить ко всем", "preferences-desktop-theme", "Ш*", {}, R::BookWindow, true},
    {"actConvertImages", "Сжать картинки...", "applications-graphics", "К", {}, R::BookWindow, true},
    {"actSearchRecipes", "Поиск рецептов", "system-search", "П", QKeySequence(Qt::Key_F7), R::BookWindow, false},
    {"actShowStatistics", "Статистика...", "accessories-calculator", "Σ", {}, R::BookWindow, false},
    {"actSetup", "Настройки...", "preferences-system", "Н", QKeySequence(Qt::Key_F9), R::Always, true},
    {"actCloseAll", "Закрыть все", "window-close", "×", {}, R::Always, true},
    {"actFixToolbars", "Закрепить панели инструментов", "changes-prevent", "З", {}, R::Always, true},
    {"CustomizeActionBars1", "Настроить...", "preferences-other", "Н…", {}, R::Always, true},
    {"actHearthwayLink", "Хартвей", "web-browser", "W", {}, R::Always, true, nullptr, "Сайт \"Хартвей\""},
    {"actInsertPicture", "Картинка...", "insert-image", "К", {}, R::EditorFocused, true},
    {"actLinkInsert", "Гиперссылка...", "insert-link", "Г", {}, R::EditorFocused, true},
    {"actEditorInsertCelsius", "Вставить символ градуса Цельсия", "", "°C", {}, R::EditorFocused, true, "Градус Цельсия",
     "Символ градуса Цельсия"},
    {"actImageConvertJpeg", "Конвертировать в JPEG", "emblem-photos", "J", {}, R::EditorMenu, true},
    {"actImageSaveToFile", "Сохранить изображение в файл...", "document-save-as", "К…", {}, R::EditorMenu, true},
    {"actImageRestoreSize", "Восстановить исходный размер", "zoom-original", "1:1", {}, R::EditorMenu, true},
    {"actImageProperties", "Свойства картинки...", "document-properties", "К…", {}, R::EditorMenu, true},
    {"actLinkOpen", "Открыть", "go-jump", "→", {}, R::EditorMenu, true},
    {"actLinkCopy", "Копировать ссылку в буфер", "edit-copy", "Г", {}, R::EditorMenu, true},
    {"actLinkDelete", "Удалить ссылку", "list-remove", "Г×", {}, R::EditorMenu, true},
};

// The commands that write the book's rows, besides typing into the editors.
const char* const BookChangingActions[] = {"actNewSection",    "actNewSubSection",  "actNewRecipe",
                                           "actRecipeDelete",  "actRecipeMoveUp",   "actRecipeMoveDown",
                                           "actSort",          "actTplCurrent",     "actTplAll",
                                           "actConvertImages"};

}  // namespace

// Matches by object name, so a new command that writes the book has to be added to
// BookChangingActions; otherwise this returns false and a read-only book does not disable it.
bool ChangesBook(const QAction& Action) {
  const QString name = Action.objectName();
  return std::any_of(std::begin(BookChangingActions), std::end(BookChangingActions),
                     [&](const char* Changing) { return name == QLatin1String(Changing); });
}

bool RuleHolds(TActionRule Rule, const TActionState& State) {
  switch (Rule) {
    case R::Always: return true;
    case R::BookWindow: return State.BookWindow;
    case R::SelectedNode: return State.SelectedNode;
    case R::PreviousSibling: return State.PreviousSibling;
    case R::NextSibling: return State.NextSibling;
    case R::EditorFocused: return State.EditorFocused;
    // ApplyActionRules skips these actions before asking, so this answer matters only to a direct
    // caller.
    case R::EditorMenu: return true;
  }
  // Reached only by a value outside the enumeration, for instance one cast from a wrong integer;
  // such an action stays disabled.
  return false;
}

void MakeMainActions(QObject& Owner) {
  for (const TActionRow& row : ActionRows) {
    auto* action = new QAction(&Owner);
    action->setObjectName(QString::fromLatin1(row.Name));
    const QString caption = QString::fromUtf8(row.Caption);
    // Menu, button and status bar can each show different words. For actEditorInsertCelsius the
    // menu gets "Символ градуса Цельсия", the button "Градус Цельсия" and the status tip the full
    // caption; a row without the two optional captions shows the same text in all three.
    action->setText(row.MenuCaption ? QString::fromUtf8(row.MenuCaption) : caption);
    action->setIconText(row.ButtonCaption ? QString::fromUtf8(row.ButtonCaption) : caption);
    action->setStatusTip(caption);
    action->setIcon(plat::CommandIcon(row.IconName, QString::fromUtf8(row.IconLabel)));
    action->setShortcut(row.Shortcut);
    action->setProperty(kRuleProperty, int(row.Rule));
    action->setProperty(kConnectedProperty, row.Connected);
    // A new QAction starts enabled, so an unconnected command is switched off here instead of
    // staying clickable until the first rule pass.
    if (!row.Connected) action->setEnabled(false);
  }
}

// A missing property converts to 0, which is R::Always, so a caller that may meet other actions
// has to check that the property exists first.
TActionRule ActionRule(const QAction& Action) { return TActionRule(Action.property(kRuleProperty).toInt()); }

bool IsActionConnected(const QAction& Action) { return Action.property(kConnectedProperty).toBool(); }

// Only records the flag; the action keeps its present enabled state until the rules are applied
// again.
void SetActionConnected(QAction& Action) { Action.setProperty(kConnectedProperty, true); }

void ApplyActionRules(QObject& Owner, const TActionState& State) {
  // MakeMainActions parents its actions to Owner directly, so actions belonging to nested widgets
  // are not touched.
  for (QAction* action : Owner.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
    const QVariant rule = action->property(kRuleProperty);
    if (!rule.isValid() || ActionRule(*action) == R::EditorMenu) continue;
    const bool refused = State.ReadOnlyBook && ChangesBook(*action);
    // All three conditions must hold. With a node selected in a read-only book, actRecipeEdit is
    // enabled, while actTplCurrent, under the same rule, is refused because it is in the list of
    // changing commands.
    action->setEnabled(IsActionConnected(*action) && RuleHolds(ActionRule(*action), State) && !refused);
  }
}

}  // namespace larderix
