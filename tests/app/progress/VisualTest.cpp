// The book operations' progress window with the test clock: its set-up by Start, when
// it shows and which text, Stop, the event loop inside NextVisual, and the input
// guard it holds from Start to Stop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/progress/Visual.h"
#include "tests/app/progress/InputProbe.h"
#include "tests/support/ManualClock.h"

namespace larderix::test {
namespace {

// Fixture around one TVisual whose book window sits inside a main window. Members are destroyed in
// reverse order, so Visual and Owner are gone before Main is; otherwise Main, as Owner's parent,
// would delete a child that is a member and not on the heap. Clock comes first and so outlives
// them all.
class VisualTest : public ::testing::Test {
protected:
  VisualTest() {
    Main.setGeometry(100, 100, 800, 600);
    Main.show();
    // Visual has already been built with &Owner by now, because members are initialized before
    // this body runs. Owner gets its parent only here, so the centring over Main depends on a
    // lookup made after construction.
    Owner.setParent(&Main);
    Clock.Now = 10000;
  }
  // Shows the window as the timer's first tick after half a second does.
  void PassHalfASecond() {
    // Moves the test clock and calls the tick handler directly, so no real half second has to
    // pass.
    Clock.Now += TVisual::kTimerMS;
    Visual.TimerTimer();
  }

  qdb::test::ManualClock Clock;
  QMainWindow Main;
  QWidget Owner;  // the book window inside the main window
  TVisual Visual{&Owner};
};

TEST_F(VisualTest, StartPreparesAHiddenWindowTwentyFivePixelsLowerWithoutStop) {
  struct Case {
    unsigned Flags;
    bool Stop;
    int Height;
  };
  // Bit 0 of Flags decides about the Stop button: 3 and 1 show it, 2 and 0 do not. The button's
  // row costs the 25 pixels between 95 and 120. One Visual serves all four rounds, with and
  // without Stop by turns, so Start has to set the layout afresh each time.
  for (const Case& c : {Case{2, false, 95}, Case{3, true, 120}, Case{1, true, 120}, Case{0, false, 95}}) {
    SCOPED_TRACE(c.Flags);
    Visual.Start("Загрузка", "Открывается \"book.lrx\"", c.Flags, 7);
    EXPECT_FALSE(Visual.isVisible());
    EXPECT_EQ(Visual.windowTitle(), QString("Загрузка"));
    EXPECT_EQ(Visual.Label1->text(), QString("Открывается \"book.lrx\""));
    EXPECT_TRUE(Visual.Timer->isActive());
    EXPECT_EQ(Visual.Timer->interval(), 500);
    EXPECT_EQ(Visual.Progress->minimum(), 0);
    EXPECT_EQ(Visual.Progress->maximum(), 7);
    EXPECT_EQ(Visual.Progress->value(), 0);
    // The window is still hidden, so isVisible() would be false for the button in every case;
    // isVisibleTo tells whether it would show along with the window.
    EXPECT_EQ(Visual.btnStop->isVisibleTo(&Visual), c.Stop);
    EXPECT_EQ(Visual.size(), QSize(350, c.Height));
    EXPECT_EQ(Visual.StartVisualTime, 10000u);
    EXPECT_EQ(Visual.LastVisualTime, 10000u);
    Visual.Stop();
  }
  EXPECT_EQ(Visual.btnStop->text(), QString("Стоп"));
  EXPECT_TRUE(Visual.btnStop->isDefault());
}

TEST_F(VisualTest, TheWindowHasNoTitleBarButtonsStaysOnTopAndIsCentredOverTheMainWindow) {
  const Qt::WindowFlags flags = Visual.windowFlags();
  // Qt::Dialog shares bits with other window types, so the whole masked type is compared and not a
  // single flag.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
    EXPECT_FALSE(flags.testFlag(button)) << button;
  Visual.Start("Поиск", "Подождите пожалуйста...", 3, 10);
  PassHalfASecond();
  ASSERT_TRUE(Visual.isVisible());
  EXPECT_EQ(Visual.frameGeometry().center(), Main.frameGeometry().center());
}

TEST_F(VisualTest, TheWindowShowsAtTheFirstTickHalfASecondAfterStart) {
  Visual.Start("Загрузка", "Открывается", 2, 0);
  // The clock goes from 10000 to 10499, one millisecond short, and the tick must leave the window
  // hidden. At 10500 the wait is exactly over and the next tick shows it.
  Clock.Now += 499;
  Visual.TimerTimer();
  EXPECT_FALSE(Visual.isVisible());
  Clock.Now += 1;
  Visual.TimerTimer();
  EXPECT_TRUE(Visual.isVisible());
  EXPECT_EQ(Visual.LastVisualTime, 10500u);
  Visual.Stop();
  EXPECT_FALSE(Visual.isVisible());
  EXPECT_FALSE(Visual.Timer->isActive());
}

TEST_F(VisualTest, AnOperationOfNoStepsThatEndsAtOnceNeverShowsTheWindow) {
  Visual.Start("Загрузка", "Открывается", 2, 0);
  Visual.Stop();
  Clock.Now += 5000;
  // Waits in real time for longer than the 500 ms interval. With the test clock already 5000 ms
  // on, a timer that Stop had left running would show the window here.
  QTest::qWait(600);  // the real timer would have ticked
  EXPECT_FALSE(Visual.isVisible());
}

TEST_F(VisualTest, ThreeTextsWithinHalfASecondShowOnlyTheLast) {
  Visual.Start("Поиск", "Подождите пожалуйста...", 3, 10);
  PassHalfASecond();
  // The window's last update was at 10500. These ticks come at 10600, 10700 and 10800, all too
  // early, so each text replaces the waiting one. The tick at 11000 is 500 ms after the update and
  // shows the third.
  for (const char* text : {"первый", "второй", "третий\n\r обработано 2 из 10 записей."}) {
    Visual.SetText(text);
    Clock.Now += 100;
    Visual.TimerTimer();
  }
  EXPECT_EQ(Visual.Label1->text(), QString("Подождите пожалуйста..."));
  Clock.Now += 200;
  Visual.TimerTimer();
  // The two characters of a line break make one, as in the boxes.
  EXPECT_EQ(Visual.Label1->text(), QString("третий\n обработано 2 из 10 записей."));
  // The waiting text is used up once it is shown.
  EXPECT_TRUE(Visual.NextText.empty());
}

TEST_F(VisualTest, StopPressedAtAStepIsSeenAtThatStepAndTheWindowStaysUntilTheOperationStops) {
  Visual.Start("Форматирование", "Применяю шаблон...", 3, 20);
  PassHalfASecond();
  ASSERT_TRUE(Visual.isVisible());
  std::vector<int> seen;  // the clock stands still throughout
  for (int step = 1; step <= 8; ++step) {
    // The click is delivered synchronously, before NextVisual runs, so step 5 already returns
    // false. The answer stays false for later steps, while the bar still moves on to 8.
    if (step == 5) QTest::mouseClick(Visual.btnStop, Qt::LeftButton);
    if (!Visual.NextVisual()) seen.push_back(step);
  }
  EXPECT_EQ(seen, (std::vector<int>{5, 6, 7, 8}));
  EXPECT_EQ(Visual.Progress->value(), 8);
  EXPECT_TRUE(Visual.isVisible());
  Visual.Stop();
  EXPECT_FALSE(Visual.isVisible());
}

TEST_F(VisualTest, NextVisualMovesTheBarEveryStepAndRunsTheEventLoopAtMostEveryTwentyMilliseconds) {
  Visual.Start("Загрузка", "Открывается", 2, 4);
  struct Step {
    std::uint64_t Advance;  // clock before the step
    bool Events;            // a posted event was handled in the step
    int Bar;
  };
  // The first step runs the event loop with no time gone. Steps 2 and 3 come 0 and 19 ms after it
  // and do not; the fourth makes it 20 ms and does. Then 5 ms is too early and 25 ms is enough.
  // The bar stops at its maximum of 4.
  const Step steps[] = {{0, true, 1}, {0, false, 2}, {19, false, 3}, {1, true, 4}, {5, false, 4}, {20, true, 4}};
  int handled = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(&step - steps);
    Clock.Now += step.Advance;
    QTimer::singleShot(0, [&] { ++handled; });
    const int before = handled;
    EXPECT_TRUE(Visual.NextVisual());
    // Compares with the count before the step and expects no exact number, because a timer left
    // pending by a step without events fires in a later one.
    EXPECT_EQ(handled > before, step.Events);
    EXPECT_EQ(Visual.Progress->value(), step.Bar);
  }
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
  explicit TPaintCounter(QWidget& Widget) { Widget.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints;
    // False lets the event go on to the widget, so counting does not suppress the painting.
    return false;
  }
  int Paints = 0;
};

TEST_F(VisualTest, TheBarTakesEveryStepAtOnceAndIsDrawnOnlyAtTheTimersTick) {
  Visual.Start("Загрузка", "Открывается", 2, 4);
  PassHalfASecond();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Visual));
  // Handles the paints still due from showing the window, so that the counter starts from a quiet
  // bar.
  QCoreApplication::processEvents();
  TPaintCounter counter(*Visual.Progress);
  for (int step = 1; step <= 4; ++step) {
    Clock.Now += TVisual::kEventsEveryMS;  // every step runs the event loop
    EXPECT_TRUE(Visual.NextVisual());
    EXPECT_EQ(Visual.Progress->value(), step);
  }
  EXPECT_EQ(counter.Paints, 0);  // each step moved the bar by a quarter of its width
  Clock.Now += TVisual::kTimerMS;
  Visual.TimerTimer();
  // The tick only makes the repaint due; the paint event arrives through the event loop, hence the
  // wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.Paints > 0; }, 5000));
  Visual.Stop();
}

TEST_F(VisualTest, FromStartToStopOnlyTheProgressWindowTakesInput) {
  InputProbe other;
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  // The other window was shown before Start takes the guard, so it is among those refused. The
  // Stop button must work under the same guard.
  Visual.Start("Поиск", "Подождите пожалуйста...", 3, 10);
  PassHalfASecond();
  Click(other);
  RequestClose(other);
  EXPECT_EQ(other.Log, "");
  EXPECT_TRUE(other.isVisible());
  QTest::mouseClick(Visual.btnStop, Qt::LeftButton);
  EXPECT_TRUE(Visual.isStoped);
  Visual.Stop();
  Click(other);
  // Only the new click is logged: input refused earlier is dropped and not delivered late.
  EXPECT_EQ(other.Log, "click ");
}

TEST_F(VisualTest, FreeingAStartedWindowEndsItsGuard) {
  {
    // Stop is deliberately not called, so leaving the block ends the guard through the destructor
    // alone.
    TVisual visual(&Owner);
    visual.Start("Загрузка", "Открывается", 2, 1);
    EXPECT_TRUE(TInputGuard::Active());
  }
  EXPECT_FALSE(TInputGuard::Active());
}

}  // namespace
}  // namespace larderix::test
