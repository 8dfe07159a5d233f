// The engine's windows in Qt, reached through the engine's own entry points: the
// question and the message boxes with their English texts, the password prompt, and
// the progress window with Abort, background mode, the application's restore and the
// input guard of an operation.
#include <gtest/gtest.h>

#include <cstring>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app/dialogs/QDBPassDialog.h"
#include "app/progress/EngineUserInterface.h"
#include "app/progress/InputGuard.h"
#include "app/progress/WaitWindow.h"
#include "engine/components/userinterface/QDBPasswordDialog.h"
#include "engine/components/userinterface/QDBWaitForm.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/app/progress/InputProbe.h"
#include "tests/support/ManualClock.h"

namespace larderix::test {
namespace {

// QMessageBox orders its buttons by the platform's layout. Sorting makes the result independent of
// that, so the expected lists must be written in sorted order too.
QStringList ButtonTexts(const QMessageBox& Box) {
  QStringList texts;
  for (QAbstractButton* button : Box.buttons()) texts.append(button->text());
  texts.sort();
  return texts;
}

// Tests the engine's windows over a real main window but with time set by hand: delays pass by
// adding to Clock.Now, not by sleeping. UI is declared after Main and so is destroyed first, while
// the window it was given still exists.
class EngineUserInterfaceTest : public ::testing::Test {
protected:
  EngineUserInterfaceTest() {
    Main.setGeometry(50, 50, 640, 480);
    Main.show();
    Main.activateWindow();
    // Main has to be active from the start, because the progress test expects activation to return
    // to it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Main));
    Clock.Now = 1000;
  }
  // Arms Wait with Text at Position and lets half a second pass: the window shows.
  TWaitWindow* ShowWaitWindow(qdb::TfrmWait& Wait, const std::string& Text, int Position) {
    // Show only arms the window. ProcessMessages, called after the clock has moved on, is what
    // makes it appear.
    Wait.Show(Text);
    Wait.SetPosition(Position);
    Clock.Now += 500;
    Wait.ProcessMessages();
    TWaitWindow* window = UI->WaitWindow();
    // EXPECT does not stop the test, so the result can be null and callers assert on it before
    // using it.
    EXPECT_TRUE(window != nullptr && window->isVisible());
    return window;
  }

  qdb::test::ManualClock Clock;
  QMainWindow Main;
  std::unique_ptr<TEngineUserInterface> UI = SetEngineUserInterface(&Main);
};

TEST(EngineUserInterfaceSetTest, TheInterfaceServesTheEngineWhileItLives) {
  QMainWindow main;
  // Taken before the Qt interface is set, so that its address can show that the same earlier
  // interface is back afterwards.
  qdb::TQDBUserInterface& headless = qdb::UserInterface();
  {
    std::unique_ptr<TEngineUserInterface> ui = SetEngineUserInterface(&main);
    EXPECT_EQ(&qdb::UserInterface(), ui.get());
  }
  EXPECT_EQ(&qdb::UserInterface(), &headless);
}

// The engine's question keeps its text and comes in the application's own box.
TEST_F(EngineUserInterfaceTest, TheQuestionAsksInTheApplicationsBox) {
  const std::string question = "Database file was not correctly closed last time. Do you want to repair it?";
  for (const char* pressed : {"Да", "Нет"}) {
    SCOPED_TRACE(pressed);
    // Prepared before the question is asked, since AskYesNo returns only when the box has been
    // closed, and the click in here closes it.
    WhenModal<QMessageBox>([pressed, &question](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle(), QString("Ларедикс 0.7.4"));
      EXPECT_EQ(box.icon(), QMessageBox::Question);
      EXPECT_EQ(box.text(), QString::fromStdString(question));
      EXPECT_EQ(ButtonTexts(box), (QStringList{"Да", "Нет"}));
      EXPECT_EQ(box.defaultButton()->text(), QString("Да"));
      for (QAbstractButton* button : box.buttons())
        if (button->text() == pressed) button->click();
    });
    EXPECT_EQ(qdb::UserInterface().AskYesNo(question), std::string(pressed) == "Да");
  }
}

TEST_F(EngineUserInterfaceTest, MessagesShowTheirIconAndCaptionWithOK) {
  struct Case {
    qdb::TQDBMessageIcon Icon;
    QMessageBox::Icon Shown;
    const char* Caption;
  };
  const Case cases[] = {
      {qdb::TQDBMessageIcon::Information, QMessageBox::Information, "Information"},
      {qdb::TQDBMessageIcon::Warning, QMessageBox::Warning, "Warning"},
      {qdb::TQDBMessageIcon::Error, QMessageBox::Critical, "Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    WhenModal<QMessageBox>([&c](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle(), QString(c.Caption));
      EXPECT_EQ(box.icon(), c.Shown);
      // The engine's text is in its code page: "\xCA\xED\xE8\xE3\xE0" is "Книга".
      EXPECT_EQ(box.text(), QString("Table \"Книга\" repaired"));
      EXPECT_EQ(ButtonTexts(box), (QStringList{"OK"}));
      box.buttons().front()->click();
    });
    // A hex escape takes in every hex digit that follows, so the text is written with each byte
    // ended by a backslash: the next escape or the quote.
    qdb::UserInterface().ShowMessage("Table \"\xCA\xED\xE8\xE3\xE0\" repaired", c.Icon);
  }
}

TEST_F(EngineUserInterfaceTest, ThePasswordPromptStoresWhatWasTypedOnOKAndNothingOnCancel) {
  struct Case {
    const char* Typed;
    bool OK;
    std::string Password;
    bool Answer;
  };
  // An empty password confirmed with OK replaces "old", while "typed" followed by Cancel leaves
  // "old" in place.
  const Case cases[] = {{"s3cret", true, "s3cret", true}, {"", true, "", true}, {"typed", false, "old", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    WhenModal<TQDBPassDialog>([&c](TQDBPassDialog& prompt) {
      EXPECT_EQ(prompt.windowTitle(), QString("Database authentication"));
      EXPECT_EQ(prompt.size(), QSize(216, 118));
      EXPECT_EQ(prompt.Label1->text(), QString("Password:"));
      EXPECT_EQ(prompt.lbName->text(), QString());
      EXPECT_EQ(prompt.lbName->alignment(), Qt::AlignCenter);
      EXPECT_EQ(prompt.cbOk->text(), QString("OK"));
      EXPECT_TRUE(prompt.cbOk->isDefault());
      EXPECT_EQ(prompt.cbCancel->text(), QString("Cancel"));
      // The field starts empty although the caller's password is "old": the earlier value is not
      // shown, not even as asterisks.
      EXPECT_EQ(prompt.Pass->text(), QString());
      QTest::keyClicks(prompt.Pass, c.Typed);
      // One asterisk stands for each typed character, so "s3cret" shows six and the empty case
      // none.
      EXPECT_EQ(prompt.Pass->displayText(), QString(qsizetype(strlen(c.Typed)), '*'));
      QTest::mouseClick(c.OK ? prompt.cbOk : prompt.cbCancel, Qt::LeftButton);
    });
    std::string password = "old";
    EXPECT_EQ(qdb::ShowPasswordDialog(password, ""), c.Answer);
    EXPECT_EQ(password, c.Password);
  }
}

TEST_F(EngineUserInterfaceTest, TheProgressWindowShowsTheOperationAbortEndsItAndTheWindowActiveBeforeIsActiveAfter) {
  qdb::TfrmWait wait;
  TWaitWindow* window = ShowWaitWindow(wait, "Compacting database", 10);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QString("Please Wait..."));
  EXPECT_EQ(window->size(), QSize(312, 118));
  EXPECT_EQ(window->lMessage->text(), QString("Compacting database"));
  EXPECT_EQ(window->lMessage->height(), 49);
  EXPECT_TRUE(window->lMessage->wordWrap());
  EXPECT_EQ(window->pb->minimum(), 0);
  EXPECT_EQ(window->pb->maximum(), 100);
  EXPECT_EQ(window->pb->value(), 10);
  EXPECT_EQ(window->btnCancel->text(), QString("Abort"));
  EXPECT_TRUE(window->btnCancel->isDefault());
  EXPECT_EQ(window->btnBgMode->text(), QString("Background Mode"));
  EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  // Once the window is shown, a new position reaches the bar directly, with no clock step or
  // ProcessMessages in between.
  wait.SetPosition(40);
  EXPECT_EQ(window->pb->value(), 40);

  QTest::mouseClick(window->btnCancel, Qt::LeftButton);
  EXPECT_TRUE(wait.Terminated);
  // Cleared so that the next check proves Escape on its own and does not just see the click's
  // result.
  wait.Terminated = false;
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(wait.Terminated);
  // The progress window is made active first; otherwise Main might have been active all along and
  // the last check would prove nothing.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  wait.Close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(QTest::qWaitForWindowActive(&Main));
}

TEST_F(EngineUserInterfaceTest, BackgroundModeMinimisesEveryWindowAndTheMainWindowsRestoreShowsTheWindowAgain) {
  // A second top-level window, to show that background mode minimises more than the main window.
  QWidget other;
  other.show();
  qdb::TfrmWait wait;
  TWaitWindow* window = ShowWaitWindow(wait, "Repairing database", 20);
  ASSERT_NE(window, nullptr);

  QTest::mouseClick(window->btnBgMode, Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(wait.IsShown);
  EXPECT_TRUE(Main.isMinimized());
  EXPECT_TRUE(other.isMinimized());

  Main.showNormal();  // the user restores the application
  // This call notices the restore but only arms the window again; a further 500 on the clock and
  // another call bring it up.
  wait.ProcessMessages();
  EXPECT_FALSE(window->isVisible());  // armed again: it shows after the delay
  Clock.Now += 500;
  wait.ProcessMessages();
  EXPECT_TRUE(window->isVisible());
  // The text is still there without a new Show from the operation.
  EXPECT_EQ(window->lMessage->text(), QString("Repairing database"));
}

TEST_F(EngineUserInterfaceTest, AnOperationEndingInBackgroundModeRestoresTheApplication) {
  {
    // The block's end destroys wait, and that alone ends the operation: nothing here calls Close
    // or restores the main window.
    qdb::TfrmWait wait;
    TWaitWindow* window = ShowWaitWindow(wait, "Copying", 0);
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->btnBgMode, Qt::LeftButton);
    ASSERT_TRUE(Main.isMinimized());
  }
  EXPECT_FALSE(Main.isMinimized());
  EXPECT_FALSE(UI->WaitWindow()->isVisible());
}

TEST_F(EngineUserInterfaceTest, DuringAnOperationOnlyTheProgressWindowTakesInput) {
  InputProbe other;
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  {
    qdb::TfrmWait wait;
    // The clock has not moved yet, so the first click meets an operation whose window is still
    // hidden.
    wait.Show("Copying");
    Click(other);  // shown or not, the operation refuses the other windows' input
    Clock.Now += 500;
    wait.ProcessMessages();
    Click(other);
    RequestClose(other);
    // Neither the two clicks nor the close request may have reached the other window.
    EXPECT_EQ(other.Log, "");
    QTest::mouseClick(UI->WaitWindow()->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(wait.Terminated);
  }
  Click(other);
  // Exactly one click is logged: the refused ones are dropped, not kept back and delivered when
  // the operation ends.
  EXPECT_EQ(other.Log, "click ");
}

}  // namespace
}  // namespace larderix::test
