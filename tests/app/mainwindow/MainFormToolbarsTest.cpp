// The main window's commands as the toolbars show them: an icon on every command, the
// display modes, both toolbars whole on a 1366-pixel screen, and the customizer that
// knows every command, moves one onto a toolbar and back, and keeps the move.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>

#include "app/dialogs/MyCustomizeForm.h"
#include "platform/richtext/RVActions.h"
#include "platform/toolbar/BlankSeparator.h"
#include "platform/toolbar/ItemDragObject.h"
#include "platform/toolbar/SpTBXCustomizer.h"
#include "platform/toolbar/SpTBXListBox.h"
#include "platform/toolbar/SpTBXToolbar.h"
#include "tests/app/dialogs/PlatformDrop.h"
#include "tests/app/mainwindow/MainFormFixture.h"

namespace larderix::test {
namespace {

QStringList Texts(const QListWidget& List) {
  QStringList texts;
  for (int i = 0; i < List.count(); ++i) texts << List.item(i)->text();
  return texts;
}

bool OnAToolbar(TLarderixMainForm& Form, QAction* Command) {
  return Form.TBToolbar1->actions().contains(Command) || Form.TBToolbar2->actions().contains(Command);
}

// Drags the command list's entry Index onto Toolbar before Before (null: its end).
void DragToToolbar(TMyCustomizeForm& Customizer, int Index, QToolBar& Toolbar, QAction* Before) {
  std::unique_ptr<plat::TSpTBXItemDragObject> drag(Customizer.lbCommandsStartDrag(Index));
  ASSERT_NE(drag, nullptr);
  const QPoint point = Before ? Toolbar.widgetForAction(Before)->geometry().center()
                              : QPoint(Toolbar.width() - 2, Toolbar.height() / 2);
  EXPECT_TRUE(DropOn(&Toolbar, *drag, point));
  Customizer.lbCommandsEndDrag(&Toolbar);
}

TMyCustomizeForm& OpenCustomizer(TLarderixMainForm& Form) {
  Form.SpTBXCustomizer1->Show();
  return *static_cast<TMyCustomizeForm*>(Form.SpTBXCustomizer1->Form());
}

TEST(MainFormToolbarsTest, EveryCommandAndEveryButtonHasAnIcon) {
  MainFormFixture fixture;
  TLarderixMainForm& form = fixture.Form();
  // The window's own commands and the editing kit's, as the window holds them.
  ASSERT_GT(form.actions().size(), 100);
  for (QAction* command : form.actions()) EXPECT_FALSE(command->icon().isNull()) << command->objectName().toStdString();
  for (QToolBar* toolbar : {static_cast<QToolBar*>(form.TBToolbar1), static_cast<QToolBar*>(form.TBToolbar2)}) {
    for (QAction* item : toolbar->actions()) {
      if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(item))) {
        EXPECT_FALSE(button->icon().isNull()) << item->objectName().toStdString();
      }
    }
  }
}

TEST(MainFormToolbarsTest, DisplayModesShowIconsTextOrBoth) {
  MainFormFixture fixture;
  TLarderixMainForm& form = fixture.Form();
  TMyCustomizeForm& customizer = OpenCustomizer(form);
  auto* save = qobject_cast<QToolButton*>(form.TBToolbar1->widgetForAction(&fixture.Act("actFileSave")));
  ASSERT_NE(save, nullptr);
  struct Case {
    int Style;
    Qt::ToolButtonStyle Shown;
  };
  const Case cases[] = {{1, Qt::ToolButtonIconOnly}, {2, Qt::ToolButtonTextBesideIcon}, {3, Qt::ToolButtonTextOnly}};
  customizer.lbToolbars->setCurrentRow(0);
  for (const Case& c : cases) {
    customizer.cbText->setCurrentIndex(c.Style);
    emit customizer.cbText->activated(c.Style);
    QApplication::processEvents();
    EXPECT_EQ(save->toolButtonStyle(), c.Shown) << c.Style;
  }
  // An icon alone makes a narrower button than the icon with its caption.
  emit customizer.cbText->activated(1);
  QApplication::processEvents();
  const int iconOnly = save->sizeHint().width();
  emit customizer.cbText->activated(2);
  QApplication::processEvents();
  EXPECT_LT(iconOnly, save->sizeHint().width());
  customizer.close();
}

TEST(MainFormToolbarsTest, BothToolbarsFitA1366PixelScreenWhole) {
  MainFormFixture fixture;
  TLarderixMainForm& form = fixture.Form();
  form.resize(1366, 700);
  QApplication::processEvents();
  for (QToolBar* toolbar : {static_cast<QToolBar*>(form.TBToolbar1), static_cast<QToolBar*>(form.TBToolbar2)}) {
    // The extension button appears only when some items do not fit.
    for (QToolButton* button : toolbar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      EXPECT_FALSE(button->isVisible()) << toolbar->objectName().toStdString();
  }
}

TEST(MainFormToolbarsTest, TheCustomizerOffersEveryCommandOnNoToolbar) {
  MainFormFixture fixture;
  TLarderixMainForm& form = fixture.Form();
  const QList<QAction*> known = form.SpTBXCustomizer1->Commands();
  QStringList unplaced{QStringLiteral("[ Разделитель ]")};
  for (QAction* command : form.actions()) {
    EXPECT_TRUE(known.contains(command)) << command->objectName().toStdString();
    if (!OnAToolbar(form, command)) unplaced << plat::ItemCaption(command);
  }
  TMyCustomizeForm& customizer = OpenCustomizer(form);
  EXPECT_EQ(Texts(*customizer.lbCommands), unplaced);
  // A command on no toolbar, which the lists used not to know, in both of them.
  EXPECT_TRUE(Texts(*customizer.lbCommands).contains(QStringLiteral("Сортировка")));
  EXPECT_TRUE(Texts(*customizer.lbShortcuts).contains(QStringLiteral("Сортировка")));
  customizer.close();
}

// The layout a closed window stores for the user is not the next test's: a test that
// drags onto the editing toolbar, run after one that hid it, finds it shown.
TEST(MainFormToolbarsTest, ATestsWindowStartsWithTheProgramsOwnLayout) {
  {
    MainFormFixture earlier;
    earlier.Form().TBToolbar2->hide();
    ASSERT_TRUE(earlier.Close());
  }
  MainFormFixture fixture;
  EXPECT_TRUE(fixture.Form().TBToolbar2->isVisible());
}

TEST(MainFormToolbarsTest, ACommandMovedOntoAToolbarAndBackIsKeptOverARestart) {
  MainFormFixture fixture;
  {
    TLarderixMainForm& form = fixture.Form();
    // Wide enough that every button is laid out where a drop can find it.
    form.resize(1920, 800);
    QApplication::processEvents();
    TMyCustomizeForm& customizer = OpenCustomizer(form);
    const int sortEntry = int(Texts(*customizer.lbCommands).indexOf(QStringLiteral("Сортировка")));
    ASSERT_GT(sortEntry, 0);
    // From the list onto the standard toolbar, before the save button.
    DragToToolbar(customizer, sortEntry, *form.TBToolbar1, &fixture.Act("actFileSave"));
    EXPECT_FALSE(Texts(*customizer.lbCommands).contains(QStringLiteral("Сортировка")));
    EXPECT_EQ(form.TBToolbar1->actions().indexOf(&fixture.Act("actSort")),
              form.TBToolbar1->actions().indexOf(&fixture.Act("actFileSave")) - 1);

    // The print button from the toolbar into the list: it is offered there, and works
    // again once dragged back onto the editing toolbar.
    plat::TSpTBXItemDragObject print(form.TBToolbar1, &fixture.Act("actPrint"));
    EXPECT_TRUE(DropOn(customizer.lbCommands->viewport(), print, QPoint(5, 5)));
    EXPECT_FALSE(OnAToolbar(form, &fixture.Act("actPrint")));
    const int printEntry = int(Texts(*customizer.lbCommands).indexOf(QStringLiteral("Печать...")));
    ASSERT_GT(printEntry, 0);
    QAction* undo = form.RVActions->Action(plat::TRVActionId::Undo);
    DragToToolbar(customizer, printEntry, *form.TBToolbar2, undo);
    EXPECT_EQ(form.TBToolbar2->actions().indexOf(&fixture.Act("actPrint")), form.TBToolbar2->actions().indexOf(undo) - 1);
    EXPECT_NE(form.TBToolbar2->widgetForAction(&fixture.Act("actPrint")), nullptr);
    customizer.close();
  }
  ASSERT_TRUE(fixture.Close());
  fixture.Restart();
  TLarderixMainForm& form = fixture.Form();
  EXPECT_TRUE(form.TBToolbar1->actions().contains(&fixture.Act("actSort")));
  EXPECT_EQ(form.TBToolbar2->actions().indexOf(&fixture.Act("actPrint")),
            form.TBToolbar2->actions().indexOf(form.RVActions->Action(plat::TRVActionId::Undo)) - 1);
  EXPECT_FALSE(form.TBToolbar1->actions().contains(&fixture.Act("actPrint")));
}

}  // namespace
}  // namespace larderix::test
