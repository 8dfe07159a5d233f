// The main window's menus, toolbars and popup menus as the user sees them, and which
// commands are enabled with no book open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QToolButton>

#include "app/mainwindow/LarderixMainForm.h"
#include "platform/richtext/RVFontNameCombo.h"
#include "platform/toolbar/SpTBXToolbar.h"
#include "tests/app/mainwindow/MainFormFixture.h"

namespace larderix {
namespace {

using test::MainFormFixture;
using test::MenuListing;

// Finds a top-level menu by the caption the user sees; the first action with exactly that text
// decides. The result is null when no caption matches, and also when the matching action carries
// no menu, so callers check it before use.
QMenu* MenuBarMenu(TLarderixMainForm& Form, const char* Title) {
  for (QAction* item : Form.MainMenu->actions())
    if (item->text() == QString::fromUtf8(Title)) return item->menu();
  return nullptr;
}

TEST(MainFormMenusTest, FrameHasTheTitleSizeMenusAndToolbars) {
  MainFormFixture fixture;
  TLarderixMainForm& form = fixture.Form();
  EXPECT_EQ(form.windowTitle().toStdString(), "Ларедикс 0.7.4");
  EXPECT_EQ(form.size(), QSize(856, 561));
  EXPECT_EQ(form.font().family().toStdString(), "Tahoma");
  EXPECT_EQ(form.font().pointSize(), 8);
  // Qt returns the application name here while no display name has been set, so the two are equal
  // in that case. On some platforms Qt appends a separate display name to window titles, and the
  // user would then see more than the title checked above.
  EXPECT_TRUE(QApplication::applicationDisplayName() == QApplication::applicationName());
  QStringList titles;
  for (QAction* item : form.MainMenu->actions()) titles << item->text();
  // Joining the captions puts their number, wording and order into one comparison. Each caption is
  // a single word, so the space separates them without ambiguity.
  EXPECT_EQ(titles.join(QLatin1Char(' ')).toStdString(),
            "Файл Рецепт Вид Правка Формат Вставка Таблица Сервис Окно Справка");
  EXPECT_EQ(form.TBToolbar1->windowTitle().toStdString(), "Стандартная");
  EXPECT_EQ(form.TBToolbar2->windowTitle().toStdString(), "Редактирование");
  EXPECT_TRUE(form.TBToolbar1->isVisible());
  EXPECT_TRUE(form.TBToolbar2->isVisible());
  EXPECT_TRUE(form.MdiArea->subWindowList().isEmpty());
  EXPECT_TRUE(form.StatusBarLabel->isVisible());
}

// Title selects the menu through MenuBarMenu, and Listing is the text MenuListing must give for
// it: one line per item, a tab before the shortcut, "-" for a separator and two spaces before the
// items of a submenu. Thus "Сохранить как\n  HTML\n" is a submenu whose first item is HTML, with
// no shortcut.
struct MenuCase {
  const char* Title;
  const char* Listing;
};

// "Вид" is the one menu of the bar without a row here: it holds the skins of the skin manager, so
// a test of its own checks it in parts. Every line ends in a newline, and the closing "-" of
// "Файл" and "Окно" belongs to the expected text.
const MenuCase MenuCases[] = {
    {"Файл",
     "Новый\tCtrl+N\nОткрыть...\tCtrl+O\nСохранить\tCtrl+S\nСохранить как...\n-\nПараметры печати...\n"
     "Предварительный просмотр\nПечать...\tCtrl+P\n-\nВыход\tAlt+X\n-\n"},
    {"Рецепт",
     "Новый раздел\nНовый подраздел\nНовый рецепт\tCtrl+Shift+N\n-\nРедактировать\tF4\nУдалить\tCtrl+Del\n-\n"
     "Переместить вверх\tCtrl+Shift+Up\nПереместить вниз\tCtrl+Shift+Down\n-\nСохранить как\n  HTML\n  RTF\n"
     "  Только текст (TXT)\n"},
    {"Правка",
     "Отменить\tCtrl+Z\nПовторить\tCtrl+Y\n-\nВырезать\tCtrl+X\nКопировать\tCtrl+C\nВставить\tCtrl+V\n"
     "Специальная вставка...\nВыделить всё\tCtrl+A\n-\nНайти...\tCtrl+F\nНайти далее\tF3\nЗаменить...\tCtrl+H\n-\n"
     "Изменить регистр\tShift+F3\n-\nВставить разрыв страницы\tCtrl+Return\nУдалить разрыв страницы\n"},
    {"Формат",
     "Шрифт...\nЦвет текста\nЦвет выделения текста\nАбзац...\nСписок...\n-\nУменьшить отступ\nУвеличить отступ\n-\n"
     "Шаблон\n  Применить к выбранному рецепту\tCtrl+T\n  Применить ко всем\n-\nСжать картинки...\n"},
    {"Вставка",
     "Картинка...\nГиперссылка...\nГоризонтальная линия\nСимвол...\nСимвол градуса Цельсия\n"},
    {"Таблица",
     "Вставить таблицу\nВставить\n  Столбец слева\n  Столбец справа\n  Строку выше\n  Строку ниже\n"
     "Удалить\n  Таблицу\n  Столбцы\n  Строки\nВыделить\n  Таблицу\tAlt+Clear\n  Столбцы\n  Строки\n  Ячейку\n"
     "Выравнивание в ячейке\n  По умолчанию\n  По верхнему краю\n  По середине\n  По нижнему краю\n"
     "Рамка ячейки\n  Левая граница\n  Правая граница\n  Верхняя граница\n  Нижняя граница\n  Все границы\n"
     "  Без границ\nОбъединить ячейки\nРазбить ячейки\nЛинии сетки\nСвойства таблицы...\n"},
    {"Сервис", "Поиск рецептов\tF7\nСтатистика...\n-\nНастройки...\tF9\n"},
    {"Окно",
     "Закрыть\nКаскад\nЧерепица горизонтально\nЧерепица вертикально\nМинимизировать все\nУпорядочить\n-\n"
     "Закрыть все\n-\n"},
    {"Справка", "Сайт \"Хартвей\"\nФорум поддержки программы\n-\nО программе...\n"},
};

TEST(MainFormMenusTest, MenuBarMenusListTheirItemsInOrder) {
  MainFormFixture fixture;
  for (const MenuCase& c : MenuCases) {
    // Names the menu in a failure message, since the checks below read the same for every row.
    SCOPED_TRACE(c.Title);
    QMenu* menu = MenuBarMenu(fixture.Form(), c.Title);
    // A missing menu ends the whole test here, before the null pointer is used; the rows after it
    // are then not checked.
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuListing(*menu), c.Listing);
  }
}

TEST(MainFormMenusTest, ViewMenuHoldsSkinsToolbarsAndTreeCommands) {
  MainFormFixture fixture;
  QMenu* view = MenuBarMenu(fixture.Form(), "Вид");
  ASSERT_NE(view, nullptr);
  const std::string listing = MenuListing(*view);
  const std::string skins = "Темы оформления\n";
  // A backward search from position 0 can match only at the very start, so the result 0 means that
  // the listing begins with the skin submenu.
  ASSERT_EQ(listing.rfind(skins, 0), 0u) << listing;
  const std::size_t toolbars = listing.find("Панели инструментов\n");
  // Must come before the substr below, which would throw on npos instead of reporting a failed
  // check.
  ASSERT_NE(toolbars, std::string::npos);
  // Compares everything from the toolbar submenu to the end of the menu. The skin names before it
  // are left out, so that another set of skins does not break the test.
  EXPECT_EQ(listing.substr(toolbars),
            "Панели инструментов\n  Стандартная\n  Редактирование\n  -\n  Закрепить панели инструментов\n"
            "  Настроить...\nСортировка\nРаскрыть все разделы\nЗакрыть все разделы\n");
  // Every skin of the manager, the current one checked.
  QMenu* skinMenu = fixture.Form().SkinMenu;
  int checked = 0;
  // Each checked action adds 1, so a sum of 1 proves that exactly one skin is marked.
  for (QAction* skin : skinMenu->actions()) checked += skin->isChecked();
  EXPECT_GE(skinMenu->actions().size(), 1);
  EXPECT_EQ(checked, 1);
}

TEST(MainFormMenusTest, ToolbarsShowTheirButtonsInOrder) {
  MainFormFixture fixture;
  TLarderixMainForm& form = fixture.Form();
  // A toolbar caption can be shorter than the menu caption with the same shortcut: "Вверх" here is
  // "Переместить вверх" in the menu "Рецепт", both with Ctrl+Shift+Up. A caption changed in one
  // place therefore need not change in the other.
  EXPECT_EQ(MenuListing(*form.TBToolbar1, true),
            "Новый\tCtrl+N\nОткрыть...\tCtrl+O\nСохранить\tCtrl+S\n-\nПечать...\tCtrl+P\nПросмотр\n-\n"
            "Новый раздел\nНовый подраздел\nНовый рецепт\tCtrl+Shift+N\n-\nРедактировать\tF4\nУдалить\tCtrl+Del\n-\n"
            "Вверх\tCtrl+Shift+Up\nВниз\tCtrl+Shift+Down\n-\nПоиск рецептов\tF7\nНастройки...\tF9\n-\n"
            "Хартвей\nО программе...\n");
  // The two combo boxes have no caption and stand in the listing in square brackets.
  EXPECT_EQ(MenuListing(*form.TBToolbar2, true),
            "[cbFontName]\n[cbFontSize]\n-\nПолужирный\tCtrl+B\nКурсив\tCtrl+I\nПодчёркнутый\tCtrl+U\n"
            "Надстрочный\nПодстрочный\n-\nУвеличить шрифт\nУменьшить шрифт\n-\nЦвет текста\nЦвет выделения текста\n-\n"
            "По левому краю\nПо центру\nПо правому краю\nПо ширине\n-\nМаркеры\nНумерация\n-\n"
            "Уменьшить отступ\nУвеличить отступ\nНепечатные символы\n-\nКартинка...\nТаблица...\nГиперссылка...\n"
            "Градус Цельсия\n-\nОтменить\tCtrl+Z\nПовторить\tCtrl+Y\n-\nВырезать\tCtrl+X\nКопировать\tCtrl+C\n"
            "Вставить\tCtrl+V\n");
  QStringList sizes;
  for (int i = 0; i < form.cbFontSize->count(); ++i) sizes << form.cbFontSize->itemText(i);
  EXPECT_EQ(sizes.join(QLatin1Char(' ')).toStdString(), "8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72");
  // The list holds only suggestions: an editable box also lets the user type a size such as 13
  // that is not in it.
  EXPECT_TRUE(form.cbFontSize->isEditable());
  // The cast gives null both when the toolbar has no widget for the action and when that widget is
  // not a tool button, so the check after it covers both.
  auto* openButton = qobject_cast<QToolButton*>(form.TBToolbar1->widgetForAction(&fixture.Act("actFileOpen")));
  ASSERT_NE(openButton, nullptr);
  // In this mode a click on the button runs the open command, and only its arrow opens the menu.
  EXPECT_EQ(openButton->popupMode(), QToolButton::MenuButtonPopup);
  EXPECT_EQ(openButton->menu(), form.OpenButtonMenu);
}

TEST(MainFormMenusTest, PopupMenusListTheirItemsInOrder) {
  MainFormFixture fixture;
  TLarderixMainForm& form = fixture.Form();
  EXPECT_EQ(MenuListing(*form.TreeMenu),
            "Новый раздел\nНовый подраздел\nНовый рецепт\tCtrl+Shift+N\n-\nРедактировать\tF4\nУдалить\tCtrl+Del\n-\n"
            "Переместить вверх\tCtrl+Shift+Up\nПереместить вниз\tCtrl+Shift+Down\n-\nСортировка\n"
            "Раскрыть все разделы\nЗакрыть все разделы\n-\nСохранить как\n  HTML\n  RTF\n  Только текст (TXT)\n");
  EXPECT_EQ(MenuListing(*form.ViewMenu),
            "Копировать\tCtrl+C\nВыделить всё\tCtrl+A\n-\nСохранить как\n  HTML\n  RTF\n  Только текст (TXT)\n");
  // The same entries as the submenu "Панели инструментов" of the menu "Вид"; a command added to
  // one of them has to be weighed for the other.
  EXPECT_EQ(MenuListing(*form.ToolbarPopupMenu),
            "Стандартная\nРедактирование\n-\nЗакрепить панели инструментов\nНастроить...\n");
  // "Гиперссылка..." is expected twice, once at the top level and once inside the submenu
  // "Гиперссылка".
  EXPECT_EQ(MenuListing(*form.EditPopupMenu),
            "Отменить\tCtrl+Z\n-\nВырезать\tCtrl+X\nКопировать\tCtrl+C\nВставить\tCtrl+V\n-\nВыделить всё\tCtrl+A\n-\n"
            "Шрифт...\nАбзац...\nСписок...\n-\nКонвертировать в JPEG\nСохранить изображение в файл...\n"
            "Восстановить исходный размер\n-\nГиперссылка...\nГиперссылка\n  Гиперссылка...\n  Открыть\n"
            "  Копировать ссылку в буфер\n  Удалить ссылку\n-\nСвойства картинки...\nСвойства объекта...\n"
            "Свойства таблицы...\n");
}

// The enabled commands of the menu bar with no book open.
TEST(MainFormMenusTest, WithoutABookOnlyTheFrameCommandsAreEnabled) {
  MainFormFixture fixture;
  // Brings the enabled states up to date at a known moment, so the result does not hang on when
  // the window would next refresh them.
  fixture.Form().UpdateActions();
  std::string enabled;
  // The names are collected in the order of this list, each followed by a space, so the expected
  // text keeps that order and ends in a space. One comparison then shows both a command wrongly
  // enabled and one wrongly disabled.
  for (const char* name :
       {"actFileNew", "actFileOpen", "actFileSave", "actFileSaveAs", "actPrintSetup", "actPrintPreview", "actPrint",
        "actFileExit", "actNewSection", "actNewSubSection", "actNewRecipe", "actRecipeEdit", "actRecipeDelete",
        "actRecipeMoveUp", "actRecipeMoveDown", "actExportHtml", "actExportRtf", "actExportTxt", "actSort",
        "actExpand", "actCollapse", "actAbout", "actTplCurrent", "actTplAll", "actConvertImages",
        "actSearchRecipes", "actShowStatistics", "actSetup", "actCloseAll", "actFixToolbars",
        "CustomizeActionBars1", "actHearthwayLink", "actInsertPicture", "actLinkInsert",
        "actEditorInsertCelsius"})
    if (fixture.Act(name).isEnabled()) enabled += std::string(name) + " ";
  // Ten of the 35 commands remain. "actCloseAll" is among them although there is no window to
  // close.
  EXPECT_EQ(enabled,
            "actFileNew actFileOpen actPrintSetup actFileExit actAbout actSetup actCloseAll actFixToolbars "
            "CustomizeActionBars1 actHearthwayLink ");
  // The combo boxes are widgets and not actions, so the loop above does not cover them.
  EXPECT_FALSE(fixture.Form().cbFontName->isEnabled());
  EXPECT_FALSE(fixture.Form().cbFontSize->isEnabled());
}

}  // namespace
}  // namespace larderix
