#include "app/mainwindow/MainActions.h"

#include <algorithm>
#include <iterator>

#include <QKeySequence>
#include <QVariant>

namespace larderix {
namespace {

constexpr const char* kRuleProperty = "larderixRule";
constexpr const char* kConnectedProperty = "larderixConnected";

using R = TActionRule;

struct TActionRow {
  const char* Name;
  const char* Caption;
  QKeySequence Shortcut;
  TActionRule Rule;
  // Whether the command works today; the rest wait for the book window to offer them.
  bool Connected;
  // The caption a toolbar button shows, when it differs.
  const char* ButtonCaption = nullptr;
  // The caption a menu shows, when it differs; the action's own caption is then its hint.
  const char* MenuCaption = nullptr;
};

const TActionRow ActionRows[] = {
    {"actFileNew", "Новый", QKeySequence(Qt::CTRL | Qt::Key_N), R::Always, true},
    {"actFileOpen", "Открыть...", QKeySequence(Qt::CTRL | Qt::Key_O), R::Always, true},
    {"actFileSave", "Сохранить", QKeySequence(Qt::CTRL | Qt::Key_S), R::BookWindow, true},
    {"actFileSaveAs", "Сохранить как...", {}, R::BookWindow, true},
    {"actPrintSetup", "Параметры печати...", {}, R::Always, true},
    {"actPrintPreview", "Предварительный просмотр", {}, R::BookWindow, false, "Просмотр"},
    {"actPrint", "Печать...", QKeySequence(Qt::CTRL | Qt::Key_P), R::BookWindow, false},
    {"actFileExit", "Выход", QKeySequence(Qt::ALT | Qt::Key_X), R::Always, true},
    {"actNewSection", "Новый раздел", {}, R::BookWindow, false},
    {"actNewSubSection", "Новый подраздел", {}, R::BookWindow, false},
    {"actNewRecipe", "Новый рецепт", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_N), R::BookWindow, false},
    {"actRecipeEdit", "Редактировать", QKeySequence(Qt::Key_F4), R::SelectedNode, true},
    {"actRecipeDelete", "Удалить", QKeySequence(Qt::CTRL | Qt::Key_Delete), R::SelectedNode, false},
    {"actRecipeMoveUp", "Переместить вверх", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Up), R::PreviousSibling,
     false, "Вверх"},
    {"actRecipeMoveDown", "Переместить вниз", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Down), R::NextSibling,
     false, "Вниз"},
    {"actExportHtml", "HTML", {}, R::BookWindow, false},
    {"actExportRtf", "RTF", {}, R::BookWindow, false},
    {"actExportTxt", "Только текст (TXT)", {}, R::BookWindow, false},
    {"actSort", "Сортировка", {}, R::BookWindow, false},
    {"actExpand", "Раскрыть все разделы", {}, R::BookWindow, true},
    {"actCollapse", "Закрыть все разделы", {}, R::BookWindow, true},
    {"actAbout", "О программе...", {}, R::Always, true},
    {"actTplCurrent", "Применить к выбранному рецепту", QKeySequence(Qt::CTRL | Qt::Key_T), R::SelectedNode, true},
    {"actTplAll", "Применить ко всем", {}, R::BookWindow, true},
    {"actConvertImages", "Сжать картинки...", {}, R::BookWindow, true},
    {"actSearchRecipes", "Поиск рецептов", QKeySequence(Qt::Key_F7), R::BookWindow, false},
    {"actShowStatistics", "Статистика...", {}, R::BookWindow, false},
    {"actSetup", "Настройки...", QKeySequence(Qt::Key_F9), R::Always, true},
    {"actCloseAll", "Закрыть все", {}, R::Always, true},
    {"actFixToolbars", "Закрепить панели инструментов", {}, R::Always, true},
    {"CustomizeActionBars1", "Настроить...", {}, R::Always, true},
    {"actHearthwayLink", "Хартвей", {}, R::Always, true, nullptr, "Сайт \"Хартвей\""},
    {"actInsertPicture", "Картинка...", {}, R::EditorFocused, true},
    {"actLinkInsert", "Гиперссылка...", {}, R::EditorFocused, true},
    {"actEditorInsertCelsius", "Вставить символ градуса Цельсия", {}, R::EditorFocused, true, "Градус Цельсия",
     "Символ градуса Цельсия"},
    {"actImageConvertJpeg", "Конвертировать в JPEG", {}, R::EditorMenu, true},
    {"actImageSaveToFile", "Сохранить изображение в файл...", {}, R::EditorMenu, true},
    {"actImageRestoreSize", "Восстановить исходный размер", {}, R::EditorMenu, true},
    {"actImageProperties", "Свойства картинки...", {}, R::EditorMenu, true},
    {"actLinkOpen", "Открыть", {}, R::EditorMenu, true},
    {"actLinkCopy", "Копировать ссылку в буфер", {}, R::EditorMenu, true},
    {"actLinkDelete", "Удалить ссылку", {}, R::EditorMenu, true},
};

// The commands that write the book's rows, besides typing into the editors.
const char* const BookChangingActions[] = {"actNewSection",    "actNewSubSection",  "actNewRecipe",
                                           "actRecipeDelete",  "actRecipeMoveUp",   "actRecipeMoveDown",
                                           "actSort",          "actTplCurrent",     "actTplAll",
                                           "actConvertImages"};

}  // namespace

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
    case R::EditorMenu: return true;
  }
  return false;
}

void MakeMainActions(QObject& Owner) {
  for (const TActionRow& row : ActionRows) {
    auto* action = new QAction(&Owner);
    action->setObjectName(QString::fromLatin1(row.Name));
    const QString caption = QString::fromUtf8(row.Caption);
    action->setText(row.MenuCaption ? QString::fromUtf8(row.MenuCaption) : caption);
    action->setIconText(row.ButtonCaption ? QString::fromUtf8(row.ButtonCaption) : caption);
    action->setStatusTip(caption);
    action->setShortcut(row.Shortcut);
    action->setProperty(kRuleProperty, int(row.Rule));
    action->setProperty(kConnectedProperty, row.Connected);
    if (!row.Connected) action->setEnabled(false);
  }
}

TActionRule ActionRule(const QAction& Action) { return TActionRule(Action.property(kRuleProperty).toInt()); }

bool IsActionConnected(const QAction& Action) { return Action.property(kConnectedProperty).toBool(); }

void SetActionConnected(QAction& Action) { Action.setProperty(kConnectedProperty, true); }

void ApplyActionRules(QObject& Owner, const TActionState& State) {
  for (QAction* action : Owner.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
    const QVariant rule = action->property(kRuleProperty);
    if (!rule.isValid() || ActionRule(*action) == R::EditorMenu) continue;
    const bool refused = State.ReadOnlyBook && ChangesBook(*action);
    action->setEnabled(IsActionConnected(*action) && RuleHolds(ActionRule(*action), State) && !refused);
  }
}

}  // namespace larderix
