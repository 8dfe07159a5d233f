// The input guard with input synthesized as the user would send it: refused by the
// windows shown before the guard began, taken by windows opened meanwhile and by all
// once the outermost guard ended; paints and timers go on.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/progress/InputGuard.h"
#include "tests/app/progress/InputProbe.h"

namespace larderix::test {
namespace {

std::string Expected(const InputKind& Kind) { return std::string(Kind.Logged) + (Kind.Logged[0] ? "" : "ab"); }

void ShowActive(QWidget& Window) {
  Window.show();
  Window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
}

TEST(InputGuardTest, EveryKindOfInputIsRefusedByTheWindowsShownBeforeAndTakenByThoseOpenedMeanwhile) {
  for (const InputKind& kind : kInputKinds) {
    SCOPED_TRACE(kind.Name);
    InputProbe before;
    ShowActive(before);
    {
      TInputGuard guard;
      kind.Send(before);
      EXPECT_EQ(Received(before), "");
      EXPECT_TRUE(before.isVisible());
      InputProbe meanwhile;
      ShowActive(meanwhile);
      kind.Send(meanwhile);
      EXPECT_EQ(Received(meanwhile), Expected(kind));
    }
    ShowActive(before);
    kind.Send(before);
    EXPECT_EQ(Received(before), Expected(kind));
  }
}

TEST(InputGuardTest, GuardsNestAndTheLastToEndLetsInputThrough) {
  InputProbe probe;
  ShowActive(probe);
  TInputGuard::Acquire();
  TInputGuard::Acquire();
  TInputGuard::Release();
  EXPECT_TRUE(TInputGuard::Active());
  Click(probe);
  EXPECT_EQ(probe.Log, "");
  TInputGuard::Release();
  EXPECT_FALSE(TInputGuard::Active());
  Click(probe);
  EXPECT_EQ(probe.Log, "click ");
  TInputGuard::Release();  // one too many: no effect
  EXPECT_FALSE(TInputGuard::Active());
}

TEST(InputGuardTest, PaintsAndTimersGoOnUnderTheGuard) {
  InputProbe probe;
  ShowActive(probe);
  TInputGuard guard;
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  const int paints = probe.Paints;
  probe.update();
  QTest::qWait(50);
  EXPECT_TRUE(fired);
  EXPECT_GT(probe.Paints, paints);
}

TEST(InputGuardTest, AProgramClosingItsOwnWindowIsNoInput) {
  InputProbe probe;
  ShowActive(probe);
  TInputGuard guard;
  EXPECT_TRUE(probe.close());
  EXPECT_EQ(probe.Log, "close ");
}

}  // namespace
}  // namespace larderix::test
