// The toolbar customizer's dialog over the test main window: texts, tabs and Ctrl+Tab,
// toolbar visibility, styles and skins, dragging items between the command list and
// the toolbars, shortcuts, the reset, and where an entry's parts are drawn.

#include "app/dialogs/MyCustomizeForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "platform/toolbar/ItemDragObject.h"
#include "platform/toolbar/SkinManager.h"
#include "platform/toolbar/SpTBXListBox.h"
#include "tests/app/dialogs/PlatformDrop.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/support/TestMainWindow.h"

namespace larderix {
namespace {

using plat::test::TTestMainWindow;
using test::WhenModal;

// Returns the row captions in display order, so a comparison checks order and count as well as
// wording.
QStringList Texts(const QListWidget& List) {
  QStringList texts;
  for (int i = 0; i < List.count(); ++i) texts << List.item(i)->text();
  return texts;
}

QStringList Texts(const QComboBox& Box) {
  QStringList texts;
  for (int i = 0; i < Box.count(); ++i) texts << Box.itemText(i);
  return texts;
}

// Matches the customizer's factory callback; the form is created on the heap and handed over as a
// raw pointer.
plat::TSpTBXCustomCustomizeForm* MakeForm(plat::TSpTBXCustomizer& Customizer) {
  return new TMyCustomizeForm(Customizer);
}

// Each test gets a fresh main window whose customizer builds the form under test. Settings the
// form reads while it is built, such as BlankSeparators or a toolbar's display mode, have to be
// made before Open().
class MyCustomizeFormTest : public testing::Test {
protected:
  MyCustomizeFormTest() {
    Window.Customizer->OnGetCustomizeForm = &MakeForm;
    Window.show();
  }
  // The skin is application-wide, so a test that switches it would affect those that follow.
  // Window is still alive while this body runs.
  ~MyCustomizeFormTest() override { plat::SkinManager().SetSkin(FSkin); }

  TMyCustomizeForm& Open() {
    Window.Customizer->Show();
    // The cast holds because the constructor installed MakeForm, which creates nothing but
    // TMyCustomizeForm.
    return *static_cast<TMyCustomizeForm*>(Window.Customizer->Form());
  }
  static bool Drop(QWidget* Target, const QMimeData& Data, QPoint Point) { return test::DropOn(Target, Data, Point); }
  // Drags the command list's entry Index onto Toolbar before the item Before (null: the
  // toolbar's empty end).
  void DragToToolbar(TMyCustomizeForm& Form, int Index, QToolBar* Toolbar, QAction* Before) {
    // The caller owns the drag object, and it has to outlive both the drop and the report of the
    // drag's end.
    std::unique_ptr<plat::TSpTBXItemDragObject> data(Form.lbCommandsStartDrag(Index));
    ASSERT_NE(data, nullptr);
    // The point is in the toolbar's own coordinates. The centre of a button's widget makes the
    // dropped item land before that button; two pixels from the right edge there is no button, so
    // the item goes to the end.
    const QPoint point = Before ? Toolbar->widgetForAction(Before)->geometry().center()
                                : QPoint(Toolbar->width() - 2, Toolbar->height() / 2);
    EXPECT_TRUE(Drop(Toolbar, *data, point));
    // Sending the drop event by hand does not tell the list that its drag is over, so this is
    // reported separately with the widget that received the item.
    Form.lbCommandsEndDrag(Toolbar);
  }

  TTestMainWindow Window;
  // Read while the fixture is built, before a test body can change the skin.
  QString FSkin = plat::SkinManager().CurrentSkin();
};

TEST_F(MyCustomizeFormTest, TextsTabsAndWindow) {
  TMyCustomizeForm& form = Open();
  EXPECT_EQ(form.windowTitle(), "Настройка панелей");
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form.minimumSize(), QSize(355, 355));
  ASSERT_EQ(form.TabControl->count(), 3);
  EXPECT_EQ(form.TabControl->tabText(0), "Панели инструментов");
  EXPECT_EQ(form.TabControl->tabText(1), "Команды");
  EXPECT_EQ(form.TabControl->tabText(2), "Горячие клавиши");
  EXPECT_EQ(form.TabControl->currentIndex(), 0);
  EXPECT_EQ(form.checkVisible->text(), "Видимая");
  EXPECT_EQ(form.cbTextLabel->text(), "Стиль");
  EXPECT_EQ(Texts(*form.cbText), (QStringList{"По умолчанию", "Иконки", "Иконки + текст", "Текст"}));
  EXPECT_EQ(form.cbIconLabel->text(), "Иконки");
  EXPECT_EQ(Texts(*form.cbIcon), (QStringList{"Большие картинки", "Маленькие картинки"}));
  EXPECT_EQ(form.cbSkinsLabel->text(), "Темы оформления");
  EXPECT_EQ(form.CommandsHint->text(),
            "Для добавления кнопки, перетащите соответствующую команду из списка на панель инструментов. Для "
            "удаления кнопки с панели - перетащите ее в этот список.");
  EXPECT_EQ(form.ChangeShortcut->text(), "Изменить");
  EXPECT_EQ(form.CloseButton->text(), "Закрыть");
  EXPECT_EQ(form.ResetButton->text(), "Настройки по умолчанию");

  EXPECT_EQ(Texts(*form.lbToolbars), (QStringList{"Стандартная", "Редактирование", "Простая"}));
  // The command list offers the separator and the commands that are on no toolbar, whereas the
  // shortcut list below also has those already placed on one.
  EXPECT_EQ(Texts(*form.lbCommands), (QStringList{"[ Разделитель ]", "Настроить...", "Сортировать"}));
  EXPECT_EQ(Texts(*form.lbShortcuts),
            (QStringList{"Новая книга", "Открыть...", "Сохранить", "Печать", "Полужирный", "Курсив", "Отменить",
                         "О программе...", "Настройки...", "Настроить...", "Сортировать"}));
  EXPECT_EQ(form.lbToolbars->currentRow(), 0);

  form.CloseButton->click();
  // The closed form is deleted through a deferred event. Delivering it here destroys the form
  // without returning to an event loop, and the reference "form" must not be used afterwards.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Window.Customizer->Form(), nullptr);
  EXPECT_FALSE(Window.Customizer->IsCustomizing());
}

TEST_F(MyCustomizeFormTest, WhatTheCustomizerOffersShapesTheForm) {
  {
    // Embedded in another window, the form hides its close panel. No OnIconOptionsChange handler
    // is set at this point, and the icon size choice is hidden too. The block destroys this form
    // before the customizer opens its own.
    TMyCustomizeForm embedded(*Window.Customizer, true);
    EXPECT_TRUE(embedded.ClosePanel->isHidden());
    EXPECT_TRUE(embedded.cbIcon->isHidden());
    EXPECT_TRUE(embedded.cbIconLabel->isHidden());
  }
  // The options are set before Open(), because the form's lists and rows are shaped by them.
  Window.Customizer->BlankSeparators = true;
  Window.Customizer->Images = plat::TTBImageList{24, 24};
  QList<QPair<QToolBar*, int>> iconOptions;
  Window.Customizer->OnIconOptionsChange = [&](QToolBar* Toolbar, int Size) { iconOptions.append({Toolbar, Size}); };
  TMyCustomizeForm& form = Open();
  EXPECT_FALSE(form.ClosePanel->isHidden());
  EXPECT_FALSE(form.cbIcon->isHidden());
  EXPECT_FALSE(form.cbIconLabel->isHidden());
  // A row is as high as the image plus two pixels above and below: 24 + 4 = 28.
  EXPECT_EQ(form.lbCommands->sizeHintForRow(0), 28);
  EXPECT_EQ(form.lbShortcuts->sizeHintForRow(0), 28);
  EXPECT_EQ(Texts(*form.lbCommands),
            (QStringList{"[ Разделитель ]", "[ Пустой разделитель ]", "Настроить...", "Сортировать"}));
  form.lbToolbars->setCurrentRow(1);
  // Qt emits activated only when a user picks an entry, so the test emits it itself. The handler
  // receives the toolbar of the current row, here Editing, and the index as the size.
  emit form.cbIcon->activated(1);
  EXPECT_EQ(iconOptions, (QList<QPair<QToolBar*, int>>{{Window.Editing, 1}}));
}

// A step past either end turns back instead of wrapping: from tab 2 forward leads to 1, and from
// tab 0 backward also leads to 1.
TEST_F(MyCustomizeFormTest, CtrlTabStepsThroughTheTabsAndStepsBackAtEitherEnd) {
  const struct {
    int From;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int To;
  } cases[] = {
      {0, Qt::Key_Tab, Qt::ControlModifier, 1},
      {1, Qt::Key_Tab, Qt::ControlModifier, 2},
      {2, Qt::Key_Tab, Qt::ControlModifier, 1},  // Qt's tab widget would wrap to 0
      {2, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {1, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 0},
      {0, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 1},  // Qt's would wrap to 2
      {0, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {2, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
  };
  TMyCustomizeForm& form = Open();
  for (const auto& c : cases) {
    // The key is sent both to the tab bar and to the tab widget around it, because either may
    // receive it. The starting tab is set anew each time, so a key handled twice would show as a
    // wrong tab.
    for (QWidget* target : {static_cast<QWidget*>(form.TabControl->tabBar()), static_cast<QWidget*>(form.TabControl)}) {
      form.TabControl->setCurrentIndex(c.From);
      QTest::keyClick(target, c.Key, c.Modifiers);
      EXPECT_EQ(form.TabControl->currentIndex(), c.To) << c.From << " " << c.Key << " " << c.Modifiers;
    }
  }
  form.TabControl->setCurrentIndex(0);
  QTest::keyClick(form.lbToolbars, Qt::Key_Tab);  // without Ctrl: focus moves, the tab stays
  EXPECT_EQ(form.TabControl->currentIndex(), 0);
}

TEST_F(MyCustomizeFormTest, VisibilityFromTheCheckListAndFromVisible) {
  TMyCustomizeForm& form = Open();
  for (int row = 0; row < 3; ++row) EXPECT_EQ(form.lbToolbars->item(row)->checkState(), Qt::Checked);
  EXPECT_TRUE(form.checkVisible->isChecked());

  // Unchecking a row hides its toolbar and also makes the row current, which is why the check box
  // beside the list now shows the state of Editing.
  form.lbToolbars->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(Window.Editing->isHidden());
  EXPECT_EQ(form.lbToolbars->currentRow(), 1);
  EXPECT_FALSE(form.checkVisible->isChecked());

  form.lbToolbars->setCurrentRow(2);
  EXPECT_TRUE(form.checkVisible->isChecked());
  // From here the change runs the other way: the check box acts on the toolbar of the current row
  // and updates that row's mark.
  form.checkVisible->click();
  EXPECT_TRUE(Window.Plain->isHidden());
  EXPECT_EQ(form.lbToolbars->item(2)->checkState(), Qt::Unchecked);
  form.checkVisible->click();
  EXPECT_FALSE(Window.Plain->isHidden());
  EXPECT_EQ(form.lbToolbars->item(2)->checkState(), Qt::Checked);

  // A hidden toolbar is unchecked when the lists are read.
  form.ReloadLists();
  EXPECT_EQ(form.lbToolbars->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(form.lbToolbars->item(2)->checkState(), Qt::Checked);
}

TEST_F(MyCustomizeFormTest, DisplayModesForOurToolbarsAndNoneForAPlainOne) {
  // Set before the form opens, to show that the choice is read from the toolbar and not just
  // remembered by the form.
  Window.Editing->SetDisplayMode(plat::tbdmTextOnly);
  TMyCustomizeForm& form = Open();
  EXPECT_EQ(form.cbText->currentIndex(), 0);
  form.lbToolbars->setCurrentRow(1);
  EXPECT_EQ(form.cbText->currentIndex(), 3);
  form.lbToolbars->setCurrentRow(2);
  // Plain has no display mode of its own, so the box shows no choice at all.
  EXPECT_EQ(form.cbText->currentIndex(), -1);
  emit form.cbText->activated(1);  // nothing to set on a plain toolbar
  EXPECT_EQ(Window.Plain->toolButtonStyle(), Qt::ToolButtonIconOnly);

  form.lbToolbars->setCurrentRow(0);
  for (int mode = 0; mode < 4; ++mode) {
    // Changing the index in code does not emit activated, so the index and the signal are both
    // set, as a user's pick would do.
    form.cbText->setCurrentIndex(mode);
    emit form.cbText->activated(mode);
    // The box's index is the display mode's value, so the order of its four entries must match the
    // enumeration.
    EXPECT_EQ(Window.Standard->DisplayMode(), mode);
  }
  // Applying the modes to Standard must not touch a toolbar that is not selected.
  EXPECT_EQ(Window.Editing->DisplayMode(), plat::tbdmTextOnly);
}

TEST_F(MyCustomizeFormTest, SkinsSortedTheCurrentSelectedAndASwitchColoursTheClosePanel) {
  TMyCustomizeForm& form = Open();
  EXPECT_EQ(Texts(*form.cbSkins), plat::SkinManager().SkinNames());
  EXPECT_EQ(form.cbSkins->currentText(), plat::SkinManager().CurrentSkin());
  // Picks an entry that differs from the current skin, so the switch is a real change; this needs
  // at least two skins in the list.
  const int other = form.cbSkins->currentIndex() == 0 ? 1 : 0;
  form.cbSkins->setCurrentIndex(other);
  emit form.cbSkins->activated(other);
  EXPECT_EQ(plat::SkinManager().CurrentSkin(), form.cbSkins->itemText(other));
  // A skin's name is also the name of the application style, though the two may differ in case.
  EXPECT_EQ(QApplication::style()->name().compare(form.cbSkins->itemText(other), Qt::CaseInsensitive), 0);
  EXPECT_TRUE(form.ClosePanel->autoFillBackground());
  // The panel has to follow the new palette, so the colour is compared after the switch and not
  // with a fixed value.
  EXPECT_EQ(form.ClosePanel->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
}

TEST_F(MyCustomizeFormTest, TheSeparatorDraggedTwiceGivesTwoSeparators) {
  TMyCustomizeForm& form = Open();
  DragToToolbar(form, 0, Window.Plain, nullptr);
  // The first separator went to the end; this one goes before actSetup, giving actAbout, "-",
  // actSetup, "-". Each drag creates a new separator, so the list's entry stays where it is.
  DragToToolbar(form, 0, Window.Plain, Window.Command("actSetup"));
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Plain), (QStringList{"actAbout", "-", "actSetup", "-"}));
  EXPECT_EQ(Texts(*form.lbCommands), (QStringList{"[ Разделитель ]", "Настроить...", "Сортировать"}));
  // SeparatorList holds the separators that are on no toolbar. Both new ones were placed, so
  // nothing is left in it.
  EXPECT_TRUE(form.SeparatorList.isEmpty());
  EXPECT_EQ(Window.Customizer->Items().size(), 2);
}

TEST_F(MyCustomizeFormTest, TheBlankSeparatorWhenAllowed) {
  Window.Customizer->BlankSeparators = true;
  TMyCustomizeForm& form = Open();
  // Index 1 is the blank separator only because BlankSeparators was set before Open(); otherwise
  // that row would be the first command.
  DragToToolbar(form, 1, Window.Plain, Window.Command("actSetup"));
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Plain), (QStringList{"actAbout", "_", "actSetup"}));
  // And back: it becomes the first of the blank separators on no toolbar.
  plat::TSpTBXItemDragObject back(Window.Plain, Window.Plain->actions()[1]);
  EXPECT_TRUE(Drop(form.lbCommands->viewport(), back, QPoint(5, 5)));
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Plain), (QStringList{"actAbout", "actSetup"}));
  ASSERT_EQ(form.BlankSeparatorList.size(), 1);
  EXPECT_EQ(form.BlankSeparatorList[0], back.Item);
  // The two separator entries and two commands make 4: a separator that comes back is kept in its
  // own list and adds no row.
  EXPECT_EQ(form.lbCommands->count(), 4);
}

TEST_F(MyCustomizeFormTest, ACommandDraggedToAToolbarLeavesTheListAndAButtonDraggedBackReturns) {
  TMyCustomizeForm& form = Open();
  QAction* sort = Window.Command("actSort");
  // Row 2 is "Сортировать", after the separator and "Настроить...". Unlike a separator, a command
  // leaves the list once it is on a toolbar.
  DragToToolbar(form, 2, Window.Standard, Window.Command("actFileSave"));
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Standard),
            (QStringList{"actFileNew", "actFileOpen", "actSort", "actFileSave", "-", "actPrint"}));
  EXPECT_EQ(Texts(*form.lbCommands), (QStringList{"[ Разделитель ]", "Настроить..."}));

  // A drag that ends on the list itself, or nowhere, changes nothing.
  std::unique_ptr<plat::TSpTBXItemDragObject> same(form.lbCommandsStartDrag(1));
  // The list accepts its own entry, so the drop succeeds, yet neither its content nor its order
  // may change.
  EXPECT_TRUE(Drop(form.lbCommands->viewport(), *same, QPoint(5, 5)));
  form.lbCommandsEndDrag(form.lbCommands->viewport());
  std::unique_ptr<plat::TSpTBXItemDragObject> nowhere(form.lbCommandsStartDrag(1));
  form.lbCommandsEndDrag(nullptr);
  EXPECT_EQ(Texts(*form.lbCommands), (QStringList{"[ Разделитель ]", "Настроить..."}));

  // A toolbar button dropped on the list (the platform's drag events).
  plat::TSpTBXItemDragObject button(Window.Standard, Window.Command("actFileOpen"));
  EXPECT_TRUE(Drop(form.lbCommands->viewport(), button, QPoint(5, 5)));
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Standard),
            (QStringList{"actFileNew", "actSort", "actFileSave", "-", "actPrint"}));
  // The command that comes back is appended to the end of the list; the list is not sorted again.
  EXPECT_EQ(Texts(*form.lbCommands), (QStringList{"[ Разделитель ]", "Настроить...", "Открыть..."}));
  EXPECT_TRUE(Window.Customizer->Items().contains(Window.Command("actFileOpen")));
  EXPECT_FALSE(Window.Customizer->Items().contains(sort));

  // A toolbar separator dropped on the list joins the separators on no toolbar.
  QAction* separator = Window.Standard->actions()[3];
  // After the moves above, Standard holds actFileNew, actSort, actFileSave, "-" and actPrint,
  // which puts the separator at index 3.
  plat::TSpTBXItemDragObject line(Window.Standard, separator);
  EXPECT_TRUE(Drop(form.lbCommands->viewport(), line, QPoint(5, 5)));
  EXPECT_EQ(form.SeparatorList, (QList<QPointer<QAction>>{separator}));
  // The count stays at 3 because the list's one separator entry already stands for those kept
  // aside.
  EXPECT_EQ(form.lbCommands->count(), 3);

  QMimeData text;
  text.setText("actAbout");
  // Plain text is refused even when it spells a command's name: the list takes only the
  // customizer's own drag objects.
  EXPECT_FALSE(Drop(form.lbCommands->viewport(), text, QPoint(5, 5)));
}

TEST_F(MyCustomizeFormTest, ATakenShortcutIsMovedOnlyWhenConfirmed) {
  TMyCustomizeForm& form = Open();
  form.TabControl->setCurrentIndex(2);
  QAction* bold = Window.Command("actBold");
  QAction* sort = Window.Command("actSort");
  // The row is looked up by caption, so the test does not depend on the order of the commands.
  form.lbShortcuts->setCurrentRow(Texts(*form.lbShortcuts).indexOf("Сортировать"));
  EXPECT_EQ(form.HotKey1->keySequence(), QKeySequence("Ctrl+T"));

  // The order matters: Cancel leaves both shortcuts as they were, so the Ok case starts from the
  // same state and meets the same question.
  const struct {
    QMessageBox::StandardButton Answer;
    QKeySequence Bold;
    QKeySequence Sort;
  } cases[] = {{QMessageBox::Cancel, QKeySequence("Ctrl+B"), QKeySequence("Ctrl+T")},
               {QMessageBox::Ok, QKeySequence(), QKeySequence("Ctrl+B")}};
  for (const auto& c : cases) {
    form.HotKey1->setKeySequence(QKeySequence("Ctrl+B"));
    QString title, text, okText, cancelText;
    // Arranged before the click on ChangeShortcut, which blocks until the box is answered. The
    // texts are copied out because the box may be gone by the time they are compared.
    WhenModal<QMessageBox>([&](QMessageBox& Box) {
      title = Box.windowTitle();
      text = Box.text();
      okText = Box.button(QMessageBox::Ok)->text();
      cancelText = Box.button(QMessageBox::Cancel)->text();
      Box.button(c.Answer)->click();
    });
    form.ChangeShortcut->click();
    EXPECT_EQ(title, "Изменить горячую клавишу");
    EXPECT_EQ(text, "Эта клавиша уже назначена команде \"Полужирный\". Хотите переназначить ее команде \"Сортировать\"");
    EXPECT_EQ(okText, "ОК");
    EXPECT_EQ(cancelText, "Отмена");
    // After Ok the key has moved and is not shared: "Полужирный" is left with no shortcut and
    // "Сортировать" has Ctrl+B.
    EXPECT_EQ(bold->shortcut(), c.Bold);
    EXPECT_EQ(sort->shortcut(), c.Sort);
  }

  // A free key, the command's own key, and none: no question.
  const struct {
    // The second entry repeats the first, so by then the key belongs to the command itself and
    // must not count as taken. The empty string clears the shortcut.
    const char* Key;
    QKeySequence Sort;
  } free[] = {{"Ctrl+Shift+K", QKeySequence("Ctrl+Shift+K")}, {"Ctrl+Shift+K", QKeySequence("Ctrl+Shift+K")}, {"", {}}};
  for (const auto& c : free) {
    form.HotKey1->setKeySequence(QKeySequence(c.Key));
    // No answer is arranged here, so a question box would leave the click waiting.
    form.ChangeShortcut->click();
    EXPECT_EQ(sort->shortcut(), c.Sort) << c.Key;
  }
  EXPECT_EQ(Window.Command("actFileNew")->shortcut(), QKeySequence("Ctrl+N"));
  // The editor keeps one key of a sequence.
  form.HotKey1->setKeySequence(QKeySequence("Ctrl+K, Ctrl+L"));
  EXPECT_EQ(form.HotKey1->keySequence(), QKeySequence("Ctrl+K"));
}

TEST_F(MyCustomizeFormTest, ResetRestoresTheCapturedLayoutAndReloadsTheLists) {
  TMyCustomizeForm& form = Open();
  // Changes one thing of each kind that the reset has to undo: a placed command, an added
  // separator, a hidden toolbar, a display mode and a shortcut.
  DragToToolbar(form, 2, Window.Plain, nullptr);
  DragToToolbar(form, 0, Window.Plain, nullptr);
  form.lbToolbars->item(0)->setCheckState(Qt::Unchecked);
  // Applies to Standard, since unchecking row 0 keeps that row current; index 3 is text only.
  emit form.cbText->activated(3);
  form.lbShortcuts->setCurrentRow(0);
  form.HotKey1->setKeySequence(QKeySequence());
  form.ChangeShortcut->click();
  // Makes sure the shortcut is really gone, as otherwise the check after the reset would prove
  // nothing.
  ASSERT_TRUE(Window.Command("actFileNew")->shortcut().isEmpty());

  form.ResetButton->click();
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Plain), (QStringList{"actAbout", "actSetup"}));
  EXPECT_FALSE(Window.Standard->isHidden());
  EXPECT_EQ(Window.Standard->DisplayMode(), plat::tbdmDefault);
  EXPECT_EQ(Window.Command("actFileNew")->shortcut(), QKeySequence("Ctrl+N"));
  // "Сортировать" is back in the list, so the form has read the customizer again and not just
  // restored the toolbars.
  EXPECT_EQ(Texts(*form.lbCommands), (QStringList{"[ Разделитель ]", "Настроить...", "Сортировать"}));
  EXPECT_EQ(form.lbToolbars->item(0)->checkState(), Qt::Checked);
}

TEST(CustomizerItemGeometryTest, IconCaptionAndShortcutPlaces) {
  const struct {
    QRect Rect;
    QSize Image;
    // The icon starts two pixels from the left edge and is centred vertically, rounding down: a
    // row of 21 with an image of 16 leaves 5, so the top is at 2.
    QRect Icon;
    // Left edge plus row height plus 2: the row at 5 with height 20 gives 27. The last case shows
    // that the height counts and not the image's width, as 21 + 2 = 23.
    int CaptionLeft;
    // Always 120 pixels before the row's right end: 5 + 200 - 120 = 85. In a row narrower than
    // that the value is negative, as 100 - 120 = -20.
    int ShortcutLeft;
  } cases[] = {
      {QRect(0, 0, 300, 20), QSize(16, 16), QRect(2, 2, 16, 16), 22, 180},
      {QRect(0, 40, 300, 28), QSize(24, 24), QRect(2, 42, 24, 24), 30, 180},
      {QRect(5, 0, 200, 20), QSize(16, 16), QRect(7, 2, 16, 16), 27, 85},
      {QRect(0, 0, 100, 21), QSize(16, 16), QRect(2, 2, 16, 16), 23, -20},
  };
  for (const auto& c : cases) {
    const TCustomizerItemGeometry geometry = CustomizerItemGeometry(c.Rect, c.Image);
    EXPECT_EQ(geometry.Icon, c.Icon);
    // The shadow is the icon's rectangle moved one pixel right and down, with the same size.
    EXPECT_EQ(geometry.Shadow, c.Icon.translated(1, 1));
    EXPECT_EQ(geometry.CaptionLeft, c.CaptionLeft);
    EXPECT_EQ(geometry.ShortcutLeft, c.ShortcutLeft);
  }
}

TEST_F(MyCustomizeFormTest, EntriesAreDrawnWithTheirIcons) {
  TMyCustomizeForm& form = Open();
  // The shortcuts tab has to be the current one, so that its list is laid out before it is
  // grabbed.
  form.TabControl->setCurrentIndex(2);
  form.resize(400, 400);
  // Lets the resize and the layout take effect, so the row's rectangle and the grabbed picture
  // agree.
  QApplication::processEvents();
  const QImage image = form.lbShortcuts->viewport()->grab().toImage();
  const QRect row = form.lbShortcuts->visualItemRect(form.lbShortcuts->item(0));
  const TCustomizerItemGeometry geometry = CustomizerItemGeometry(row, QSize(16, 16));
  EXPECT_EQ(image.pixelColor(geometry.Icon.center()), QColor(Qt::red));  // actFileNew's icon
  // Moving right by CaptionLeft leaves the icon: with a 20 pixel row starting at 0, the centre at
  // 9 plus 22 is 31, well past the icon's last column at 17. Red there would mean that the icon
  // was painted too wide.
  EXPECT_NE(image.pixelColor(geometry.Icon.center() + QPoint(geometry.CaptionLeft, 0)), QColor(Qt::red));
}

}  // namespace
}  // namespace larderix
