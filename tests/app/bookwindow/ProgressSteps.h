#pragma once
// Watching a book window's run with its progress window: a clock under which every
// step runs the event loop, and an action taken in a chosen step, either from the
// test's timers (TAtStep) or inside the step itself (TStepClock).

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QObject>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/bookwindow/BookForm.h"
#include "app/progress/Visual.h"
#include "tests/support/ManualClock.h"

namespace larderix::test {

// A clock that moves on by more than the progress window's event interval at every
// reading, so that each step of a run lets the test's timers fire.
class TSteppingClock : public qdb::test::ManualClock {
public:
  std::uint64_t TickCount() override { return Now += TVisual::kEventsEveryMS + 1; }
};

// A stepping clock that runs InStep once, inside the reading made in the step whose
// progress value is Step, with the window at hand (to press its Stop, or to send input
// meanwhile): the action lands exactly in that step.
class TStepClock : public TSteppingClock {
public:
  TStepClock(int Step, std::function<void(TVisual&)> InStep) : FStep(Step), FInStep(std::move(InStep)) {}

  bool Ran() const { return FRan; }

  std::uint64_t TickCount() override {
    if (!FRan)
      for (QWidget* widget : QApplication::allWidgets())
        if (auto* visual = qobject_cast<TVisual*>(widget); visual && visual->Progress->value() == FStep) {
          FRan = true;
          FInStep(*visual);
          break;
        }
    return TSteppingClock::TickCount();
  }

private:
  int FStep;
  std::function<void(TVisual&)> FInStep;
  bool FRan = false;
};

// In the run's step Step, the tree's delayed change comes due, as when the book was
// opened or a link followed just before the run: Node (when given) becomes the tree's
// current item, and the step waits until the change timer has fired.
class TTreeChangeInStep : public TStepClock {
public:
  TTreeChangeInStep(TBookForm& Form, int Step, QTreeWidgetItem* Node)
      : TStepClock(Step, [&Form, Node](TVisual&) {
          if (Node)
            Form.TreeView->setCurrentItem(Node);
          else
            Form.TreeChangeTimer->start();
          // The limit only ends a wait that went wrong: the timer fires after 50 ms.
          EXPECT_TRUE(QTest::qWaitFor([&Form] { return !Form.TreeChangeTimer->isActive(); }, 30000));
        }) {}
};

// Watches a run of Window's progress window: in the step at which its bar reaches
// Step, Action runs once (Reached keeps the bar's value then); every text the run
// queues is kept in Texts.
class TAtStep : public QObject {
public:
  using TAction = std::function<void(TVisual&)>;
  TAtStep(QWidget& Window, int Step, TAction Action) : FWindow(Window), FStep(Step), FAction(std::move(Action)) {
    connect(&FTimer, &QTimer::timeout, this, [this] {
      auto* visual = FWindow.findChild<TVisual*>();
      if (visual == nullptr) return;
      if (!visual->NextText.empty() && (Texts.empty() || Texts.back() != visual->NextText))
        Texts.push_back(visual->NextText);
      if (Reached > 0 || visual->Progress->value() < FStep) return;
      Reached = visual->Progress->value();
      FAction(*visual);
    });
    FTimer.start(0);
  }
  int Reached = 0;
  std::vector<std::string> Texts;

private:
  TSteppingClock FClock;
  QWidget& FWindow;
  int FStep;
  TAction FAction;
  QTimer FTimer;
};

}  // namespace larderix::test
