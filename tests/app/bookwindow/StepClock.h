#pragma once
// A clock for driving a book operation's progress window: it moves 30 ms on at every
// reading, so that each step of the window runs the event loop, and runs an action
// once, in the step whose progress value is Step, with the window at hand (to press
// its Stop, or to send input meanwhile).

#include <QApplication>
#include <QProgressBar>

#include <functional>

#include "app/progress/Visual.h"
#include "platform/os/Clock.h"

namespace larderix::test {

class TStepClock : public plat::TClock {
public:
  TStepClock(int Step, std::function<void(TVisual&)> InStep)
      : FStep(Step), FInStep(std::move(InStep)), FPrevious(plat::SetClock(this)) {}
  ~TStepClock() override { plat::SetClock(FPrevious); }
  TStepClock(const TStepClock&) = delete;
  TStepClock& operator=(const TStepClock&) = delete;

  bool Ran() const { return FRan; }

  std::uint64_t TickCount() override {
    if (!FRan)
      for (QWidget* widget : QApplication::allWidgets())
        if (auto* visual = qobject_cast<TVisual*>(widget); visual && visual->Progress->value() == FStep) {
          FRan = true;
          FInStep(*visual);
          break;
        }
    return FNow += 30;
  }
  void Sleep(std::uint32_t Milliseconds) override { FNow += Milliseconds; }
  plat::TDateTime LocalNow() override { return 0; }

private:
  int FStep;
  std::function<void(TVisual&)> FInStep;
  bool FRan = false;
  std::uint64_t FNow = 0;
  plat::TClock* FPrevious;
};

}  // namespace larderix::test
