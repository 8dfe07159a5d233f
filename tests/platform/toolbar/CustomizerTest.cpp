// The customizer over the test main window: its toolbars, items and commands, moving
// items, the reset to the captured layout, and the lists its dialog's base reads.

#include "platform/toolbar/SpTBXCustomizer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "platform/toolbar/BlankSeparator.h"
#include "platform/toolbar/ItemDragObject.h"
#include "platform/toolbar/SkinManager.h"
#include "platform/toolbar/SpTBXCustomCustomizeForm.h"
#include "tests/support/TestMainWindow.h"

namespace plat {
namespace {

using test::TTestMainWindow;

QStringList Names(const QList<QAction*>& Items) {
  QStringList names;
  // The blank check comes first, so a blank separator gets its own mark whether or not it also
  // counts as a separator.
  for (const QAction* item : Items)
    names << (IsBlankSeparator(item) ? "_" : item->isSeparator() ? "-" : item->objectName());
  return names;
}

// Drops the second half of each entry, the toolbar or command it stands for; tests that need it
// read the list directly.
QStringList Captions(const TCustomizerList& List) {
  QStringList captions;
  for (const auto& entry : List) captions << entry.first;
  return captions;
}

// Keeps what the base handed to FillCommandLists.
class TRecordingForm : public TSpTBXCustomCustomizeForm {
public:
  using TSpTBXCustomCustomizeForm::TSpTBXCustomCustomizeForm;
  TCustomizerList Toolbars, Items, Shortcuts;
  int SkinChanges = 0;

protected:
  // Keeps copies, so a test can look at the lists long after the base's call has returned.
  void FillCommandLists(const TCustomizerList& NewToolbars, const TCustomizerList& NewItems,
                        const TCustomizerList& NewShortcuts) override {
    Toolbars = NewToolbars;
    Items = NewItems;
    Shortcuts = NewShortcuts;
  }
  // Counts the call and still hands it on, so the open form does its usual work.
  void SkinChanged() override {
    ++SkinChanges;
    TSpTBXCustomCustomizeForm::SkinChanged();
  }
};

class CustomizerTest : public testing::Test {
protected:
  // Installed before any test body runs, so the first Show already builds a recording form.
  CustomizerTest() {
    Window.Customizer->OnGetCustomizeForm = [](TSpTBXCustomizer& Customizer) {
      return new TRecordingForm(Customizer, false);
    };
  }
  // The cast holds because the factory above makes nothing but TRecordingForm. The result is null
  // while no form is open.
  TRecordingForm* Form() const { return static_cast<TRecordingForm*>(Window.Customizer->Form()); }

  // Must stay declared before Customizer: members are initialised in this order, and the reference
  // is bound through Window.
  TTestMainWindow Window;
  TSpTBXCustomizer& Customizer = *Window.Customizer;
};

TEST_F(CustomizerTest, ToolbarsItemsAndCommandsOfTheWindow) {
  ASSERT_EQ(Customizer.Toolbars(), (QList<QToolBar*>{Window.Standard, Window.Editing, Window.Plain}));
  EXPECT_EQ(Names(Customizer.Items()), (QStringList{"actCustomize", "actSort"}));
  // Commands come toolbar by toolbar, then those of the item list, with separators left out.
  // Moving an item therefore changes its place here too.
  EXPECT_EQ(Names(Customizer.Commands()),
            (QStringList{"actFileNew", "actFileOpen", "actFileSave", "actPrint", "actBold", "actItalic", "actUndo",
                         "actAbout", "actSetup", "actCustomize", "actSort"}));
}

TEST_F(CustomizerTest, ItemsMoveBetweenToolbarsAndTheItemList) {
  QAction* sort = Window.Command("actSort");
  // The last argument is the item to insert before; null, as in the next move, appends at the end.
  Customizer.MoveItemToToolbar(sort, Window.Standard, Window.Command("actFileSave"));
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Standard),
            (QStringList{"actFileNew", "actFileOpen", "actSort", "actFileSave", "-", "actPrint"}));
  EXPECT_EQ(Names(Customizer.Items()), QStringList{"actCustomize"});

  Customizer.MoveItemToToolbar(sort, Window.Plain, nullptr);
  // An item sits in one place at a time: putting it on Plain must take it off Standard.
  EXPECT_FALSE(Window.Standard->actions().contains(sort));
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Plain), (QStringList{"actAbout", "actSetup", "actSort"}));

  // An item taken off its toolbar goes to the end of the item list, here after actCustomize.
  Customizer.MoveItemToItems(Window.Command("actAbout"));
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Plain), (QStringList{"actSetup", "actSort"}));
  EXPECT_EQ(Names(Customizer.Items()), (QStringList{"actCustomize", "actAbout"}));

  // New separators start in the item list, as any item on no toolbar does, and leave it once they
  // are moved to one.
  QAction* separator = Customizer.NewSeparator(false);
  QAction* blank = Customizer.NewSeparator(true);
  EXPECT_EQ(Names(Customizer.Items()), (QStringList{"actCustomize", "actAbout", "-", "_"}));
  Customizer.MoveItemToToolbar(blank, Window.Plain, Window.Command("actSort"));
  Customizer.MoveItemToToolbar(separator, Window.Plain, nullptr);
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Plain), (QStringList{"actSetup", "_", "actSort", "-"}));
  EXPECT_EQ(Names(Customizer.Items()), (QStringList{"actCustomize", "actAbout"}));
}

TEST_F(CustomizerTest, ResetReturnsToTheLayoutCapturedBeforeTheFirstLoad) {
  Window.show();
  Customizer.Show();  // captures the layout
  // Each kind of change follows the capture; made earlier, it would belong to the layout that
  // Reset returns to.
  Window.Standard->SetDisplayMode(tbdmTextOnly);
  Window.Editing->hide();
  Customizer.MoveItemToItems(Window.Command("actFileOpen"));
  Customizer.MoveItemToToolbar(Window.Command("actSort"), Window.Plain, nullptr);
  // This separator did not exist at the capture, so after Reset it must be neither on Plain nor in
  // the item list.
  Customizer.MoveItemToToolbar(Customizer.NewSeparator(true), Window.Plain, nullptr);
  // One shortcut is cleared and one is given, so Reset has to restore Ctrl+B in one case and
  // remove Ctrl+K in the other.
  Customizer.SetItemShortcut(Window.Command("actBold"), QKeySequence());
  Customizer.SetItemShortcut(Window.Command("actCustomize"), QKeySequence("Ctrl+K"));

  Customizer.Reset();
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Standard),
            (QStringList{"actFileNew", "actFileOpen", "actFileSave", "-", "actPrint"}));
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Editing), (QStringList{"actBold", "actItalic", "-", "actUndo"}));
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Plain), (QStringList{"actAbout", "actSetup"}));
  EXPECT_EQ(Names(Customizer.Items()), (QStringList{"actCustomize", "actSort"}));
  EXPECT_EQ(Window.Standard->DisplayMode(), tbdmDefault);
  EXPECT_FALSE(Window.Editing->isHidden());
  EXPECT_EQ(Window.Command("actBold")->shortcut(), QKeySequence("Ctrl+B"));
  EXPECT_TRUE(Window.Command("actCustomize")->shortcut().isEmpty());
}

TEST_F(CustomizerTest, TheFormsBaseReadsTheListsAndKeepsTheSeparatorsOnNoToolbar) {
  Customizer.MoveItemToItems(Window.Editing->actions()[2]);  // a separator
  Customizer.NewSeparator(true);
  Customizer.Show();
  ASSERT_NE(Form(), nullptr);
  EXPECT_EQ(Captions(Form()->Toolbars), (QStringList{"Стандартная", "Редактирование", "Простая"}));
  EXPECT_EQ(Form()->Toolbars[2].second, Window.Plain);
  // The two separators are in the customizer's item list but not among these captions: the form
  // keeps them apart, one in SeparatorList and one in BlankSeparatorList.
  EXPECT_EQ(Captions(Form()->Items), (QStringList{"Настроить...", "Сортировать"}));
  EXPECT_EQ(Captions(Form()->Shortcuts),
            (QStringList{"Новая книга", "Открыть...", "Сохранить", "Печать", "Полужирный", "Курсив", "Отменить",
                         "О программе...", "Настройки...", "Настроить...", "Сортировать"}));
  EXPECT_EQ(Form()->Shortcuts[0].second, Window.Command("actFileNew"));
  EXPECT_EQ(Form()->SeparatorList.size(), 1);
  EXPECT_EQ(Form()->BlankSeparatorList.size(), 1);
  EXPECT_FALSE(Form()->Embedded);
}

TEST_F(CustomizerTest, WhileTheFormIsOpenToolbarsTakeDroppedItemsAtThePointAndButtonsDoNotRun) {
  Window.show();
  // The clicks and the button geometry below need a window that is really shown and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  QAction* save = Window.Command("actFileSave");
  QSignalSpy triggered(save, &QAction::triggered);
  QWidget* saveButton = Window.Standard->widgetForAction(save);
  EXPECT_FALSE(Window.Standard->acceptDrops());

  Customizer.Show();
  EXPECT_TRUE(Customizer.IsCustomizing());
  EXPECT_TRUE(Window.Standard->acceptDrops());
  // The spy must stay at 0: while customizing, a press on a button is not a command. The same
  // click after the form closes brings it to 1.
  QTest::mouseClick(saveButton, Qt::LeftButton);
  EXPECT_EQ(triggered.count(), 0);

  // The platform's drag events, as a drop of "Сортировать" onto the save button.
  TSpTBXItemDragObject data(nullptr, Window.Command("actSort"));
  // The button is a child of the toolbar, so its geometry is already in the toolbar's coordinates,
  // which the events sent to the toolbar use. A drop on its centre inserts before it: actSort
  // lands between actFileOpen and actFileSave.
  const QPointF point = saveButton->geometry().center();
  // Sent straight to the toolbar, enter before drop as in a real drag, so no mouse movement or
  // drag loop is needed.
  QDragEnterEvent enter(point.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Window.Standard, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Window.Standard, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(TTestMainWindow::ItemNames(*Window.Standard),
            (QStringList{"actFileNew", "actFileOpen", "actSort", "actFileSave", "-", "actPrint"}));

  // Other data is refused.
  QMimeData text;
  text.setText("x");
  QDragEnterEvent other(point.toPoint(), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
  // Clears the accept flag, so that only the toolbar's own handler could set it.
  other.ignore();
  QApplication::sendEvent(Window.Standard, &other);
  EXPECT_FALSE(other.isAccepted());

  Form()->close();
  // The closed form is deleted through a posted event. No event loop runs here, so deferred
  // deletions are sent by hand before Form() is expected to be null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Form(), nullptr);
  EXPECT_FALSE(Customizer.IsCustomizing());
  EXPECT_FALSE(Window.Standard->acceptDrops());
  QTest::mouseClick(saveButton, Qt::LeftButton);
  EXPECT_EQ(triggered.count(), 1);
}

TEST_F(CustomizerTest, ASkinChangeReachesTheOpenForm) {
  // The skin is shared by the whole process; it is remembered here and put back at the end for the
  // tests that follow.
  const QString before = SkinManager().CurrentSkin();
  const QStringList names = SkinManager().SkinNames();
  ASSERT_GE(names.size(), 2) << "Qt offers its Fusion and Windows styles";
  Customizer.Show();
  // Picks a skin that differs from the current one, so that SetSkin makes a real change and the
  // form has something to be told.
  const QString other = names[0] == before ? names[1] : names[0];
  QSignalSpy changes(&SkinManager(), &TSpTBXSkinManager::SkinChange);
  EXPECT_TRUE(SkinManager().SetSkin(other));
  EXPECT_EQ(SkinManager().CurrentSkin(), other);
  EXPECT_EQ(Form()->SkinChanges, 1);
  // An unknown name returns false and sends no signal: the count stays at the 1 of the successful
  // call.
  EXPECT_FALSE(SkinManager().SetSkin("no such skin"));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(SkinManager().SetSkin(before));
}

TEST(SkinManagerTest, SkinsAreQtsStylesSortedByName) {
  QStringList sorted = SkinManager().SkinNames();
  // Sorts a copy by the expected rule, ignoring case; the comparison then fails if the manager's
  // own order differs.
  std::sort(sorted.begin(), sorted.end(),
            [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
  EXPECT_EQ(SkinManager().SkinNames(), sorted);
  // QStringList's contains minds case by default, so the current skin must be spelled exactly as
  // in the list.
  EXPECT_TRUE(SkinManager().SkinNames().contains(SkinManager().CurrentSkin()));
  EXPECT_EQ(SkinManager().ButtonFaceColor(), QApplication::palette().color(QPalette::Button));
}

TEST(SpTBXToolbarTest, DisplayModesChooseTheButtonStyle) {
  const struct {
    TSpTBXToolbarDisplayMode Mode;
    Qt::ToolButtonStyle Style;
  } cases[] = {{tbdmDefault, Qt::ToolButtonFollowStyle},
               {tbdmImageOnly, Qt::ToolButtonIconOnly},
               {tbdmImageAndText, Qt::ToolButtonTextBesideIcon},
               {tbdmTextOnly, Qt::ToolButtonTextOnly}};
  TSpTBXToolbar toolbar("x");
  for (const auto& c : cases) {
    toolbar.SetDisplayMode(c.Mode);
    EXPECT_EQ(toolbar.DisplayMode(), c.Mode);
    EXPECT_EQ(toolbar.toolButtonStyle(), c.Style) << c.Mode;
  }
  // The modes run from 0 to 3; these are the values just outside each end.
  for (int value : {-1, 4}) EXPECT_FALSE(IsDisplayMode(value));
}

TEST(BlankSeparatorTest, CaptionsLoseTheirAcceleratorMarks) {
  // A single mark is dropped wherever it stands, a doubled one becomes one "&", and one at the
  // very end, with no letter to mark, stays.
  const struct {
    const char* Text;
    const char* Caption;
  } cases[] = {{"&Открыть", "Открыть"}, {"Со&хранить", "Сохранить"}, {"A && B", "A & B"}, {"End&", "End&"}};
  for (const auto& c : cases) {
    QAction action(QString::fromUtf8(c.Text));
    EXPECT_EQ(ItemCaption(&action), QString::fromUtf8(c.Caption)) << c.Text;
  }
}

}  // namespace
}  // namespace plat
