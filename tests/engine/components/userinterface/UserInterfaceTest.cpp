// The engine's user interface: the headless default, the progress window's timing,
// Abort, background mode and restore, the pairing of an operation's start and end,
// and the password prompt.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/components/userinterface/QDBPasswordDialog.h"
#include "engine/components/userinterface/QDBWaitForm.h"
#include "tests/engine/components/userinterface/ScriptedUserInterface.h"
#include "tests/support/ManualClock.h"

namespace qdb::test {
namespace {

using Log = std::vector<std::string>;

// A refused prompt must leave the caller's password as it was, hence "kept". The scripted
// interface takes over only for the inner block; its destructor puts back the pointer its
// constructor saved.
TEST(UserInterfaceTest, WithoutAnInterfaceTheEngineRunsHeadless) {
  TQDBUserInterface& headless = UserInterface();
  EXPECT_FALSE(headless.AskYesNo("Repair?"));
  std::string password = "kept";
  EXPECT_FALSE(headless.PromptPassword("Book", password));
  EXPECT_EQ(password, "kept");
  {
    ScriptedUserInterface scripted;
    EXPECT_EQ(&UserInterface(), &scripted);
  }
  EXPECT_EQ(&UserInterface(), &headless);
}

// Tests declare each TfrmWait as a local, so it is destroyed before UI and its closing calls still
// reach the log.
class WaitFormTest : public ::testing::Test {
protected:
  ManualClock Clock;
  ScriptedUserInterface UI;
};

TEST_F(WaitFormTest, TheWindowShowsOnlyAfterHalfASecondWithTheBarAtFiftyOrLess) {
  struct Case {
    int Position;
    std::uint64_t FirstProcessingAt;
    Log Expected;
  };
  // At position 50 the first processing, 600 ms after Show, shows the window before it handles
  // messages. 499 ms is too early, so the third case shows it at the second processing, 1099 ms
  // in. At 60 it stays hidden throughout, so closing logs no hide.
  const Case cases[] = {
      {60, 600, {"begin", "messages", "messages", "messages", "end"}},
      {50, 600, {"begin", "show Copying 50", "messages", "messages", "messages", "hide", "end"}},
      {10, 499, {"begin", "messages", "show Copying 10", "messages", "messages", "hide", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Position);
    // The cases share UI, so each needs an empty log. The window's block ends before the
    // comparison, which lets the destructor's calls be logged.
    UI.Log.clear();
    Clock.Now = 1000;
    {
      TfrmWait wait;
      wait.Show("Copying");
      wait.SetPosition(c.Position);
      Clock.Now += c.FirstProcessingAt;
      wait.ProcessMessages();
      Clock.Now += 600;
      wait.ProcessMessages();
      wait.ProcessMessages();  // shown once
    }
    EXPECT_EQ(UI.Log, c.Expected);
  }
}

TEST_F(WaitFormTest, AbortSetsTerminated) {
  TfrmWait wait;
  wait.Show("Copying");
  UI.Actions.push_back([&] { wait.btnCancelClick(); });
  EXPECT_FALSE(wait.Terminated);
  wait.ProcessMessages();
  EXPECT_TRUE(wait.Terminated);
}

TEST_F(WaitFormTest, BackgroundModeHidesAndRestoreShowsTheSameTextAgainAfterTheDelay) {
  {
    TfrmWait wait;
    wait.Show("Packing");
    wait.SetPosition(20);
    Clock.Now += 500;
    wait.ProcessMessages();
    ASSERT_TRUE(wait.IsShown);
    UI.Log.clear();
    wait.btnBgModeClick();
    EXPECT_FALSE(wait.IsShown);
    EXPECT_EQ(UI.Log, (Log{"hide", "minimize", "messages"}));
    UI.Log.clear();
    UI.UserRestores();
    wait.ProcessMessages();
    EXPECT_FALSE(wait.IsShown);
    Clock.Now += 500;
    wait.ProcessMessages();
    EXPECT_TRUE(wait.IsShown);
    // The restore step handles messages once itself, which gives the first of the two entries
    // before the show. The delay counts anew from the restore: the immediate call shows nothing,
    // the one 500 ms later does.
    EXPECT_EQ(UI.Log, (Log{"user restores", "messages", "messages", "show Packing 20", "messages"}));
    UI.Log.clear();
  }
  // No input reached the other windows in between: the operation ended only now.
  EXPECT_EQ(UI.Log, (Log{"hide", "end"}));
}

TEST_F(WaitFormTest, ClosingWhileMinimisedRestoresTheApplicationAndDropsTheRestoreStep) {
  {
    TfrmWait wait;
    wait.Show("Packing");
    wait.btnBgModeClick();
    UI.Log.clear();
  }
  // The window was never shown, so no hide appears. RestoreApplication also drops the stored
  // callback, which must not outlive the window.
  EXPECT_EQ(UI.Log, (Log{"restore", "end"}));
  UI.Log.clear();
  UI.UserRestores();  // the window is gone: nothing reaches it
  EXPECT_EQ(UI.Log, (Log{"user restores"}));
}

TEST_F(WaitFormTest, AClosedWindowIsNeverShownAndTheOperationEndsAlsoWhenItRaises) {
  EXPECT_THROW(
      {
        TfrmWait wait;
        wait.Show("Repairing");
        wait.Close();
        Clock.Now += 1000;
        wait.ProcessMessages();
        throw std::runtime_error("disk full");
      },
      std::runtime_error);
  // The 1000 ms are past the delay, yet nothing is shown; "end" comes from the destructor while
  // the exception unwinds the block.
  EXPECT_EQ(UI.Log, (Log{"begin", "messages", "end"}));
}

TEST_F(WaitFormTest, TheBarMovesTheShownWindow) {
  TfrmWait wait;
  wait.Show("Copying");
  Clock.Now += 500;
  wait.ProcessMessages();
  UI.Log.clear();
  for (int position : {30, 150, -5}) wait.SetPosition(position);
  // Positions are clamped to 0..100, and each change is passed on at once, without a call to
  // ProcessMessages.
  EXPECT_EQ(UI.Log, (Log{"update Copying 30", "update Copying 100", "update Copying 0"}));
}

TEST(PasswordDialogTest, OKStoresTheTextTypedAndCancelLeavesThePassword) {
  struct Case {
    std::optional<std::string> Typed;
    bool Answer;
    std::string Password;
  };
  // A nullopt entry is a Cancel, while an empty string is an accepted password that replaces
  // "old".
  for (const Case& c : {Case{std::nullopt, false, "old"}, Case{"", true, ""}, Case{"salt", true, "salt"}}) {
    SCOPED_TRACE(c.Typed.value_or("Cancel"));
    ScriptedUserInterface UI;
    UI.Passwords.push_back(c.Typed);
    std::string password = "old";
    EXPECT_EQ(ShowPasswordDialog(password, ""), c.Answer);
    EXPECT_EQ(password, c.Password);
    EXPECT_EQ(UI.Log, (Log{"prompt "}));
  }
}

}  // namespace
}  // namespace qdb::test
