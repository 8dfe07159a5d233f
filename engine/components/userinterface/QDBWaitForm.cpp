/*
 * Takes the progress window through armed, shown, hidden and closed, passing the visible changes
 * to the user interface. FTimerRunning marks the armed state; no timer fires by itself, so the
 * window appears only if the operation keeps calling ProcessMessages. Background mode hides it
 * until RestoreStep arms it again.
 */
#include "engine/components/userinterface/QDBWaitForm.h"

#include "engine/components/userinterface/QDBUserInterface.h"
#include "platform/os/Clock.h"

namespace qdb {

TfrmWait::TfrmWait() { UserInterface().BeginOperation(); }

TfrmWait::~TfrmWait() {
  if (!IsClosed) Close();
  UserInterface().EndOperation();
}

void TfrmWait::Show(const std::string& Text) {
  FText = Text;
  Terminated = false;
  IsShown = false;
  IsClosed = false;
  FTimerRunning = true;
  FTimerStart = plat::Clock().TickCount();
}

void TfrmWait::ProcessMessages() {
  // Armed at tick 1000, a call at 1499 only processes messages, while one at 1500 runs the timer
  // step.
  if (FTimerRunning && plat::Clock().TickCount() - FTimerStart >= kShowDelayMS)
    ShowFormOnTimer();
  else
    UserInterface().ProcessMessages();
}

void TfrmWait::ShowFormOnTimer() {
  FTimerRunning = false;
  // The timer is already spent, so with the bar at 51 the window stays away until Show arms it
  // again.
  if (!IsClosed && FPosition <= 50) FormShow();
  UserInterface().ProcessMessages();
}

void TfrmWait::FormShow() {
  FTimerRunning = false;
  UserInterface().ShowProgressWindow(FText, FPosition, *this);
  IsShown = true;
}

void TfrmWait::FormHide() {
  FTimerRunning = false;
  if (!IsShown) return;
  UserInterface().HideProgressWindow();
  IsShown = false;
}

void TfrmWait::SetPosition(int Value) {
  FPosition = Value < 0 ? 0 : (Value > 100 ? 100 : Value);
  if (IsShown) UserInterface().UpdateProgressWindow(FText, FPosition);
}

void TfrmWait::btnBgModeClick() {
  FormHide();
  FMinimized = true;
  UserInterface().MinimizeApplication([this] { RestoreStep(); });
  UserInterface().ProcessMessages();
}

void TfrmWait::RestoreStep() {
  FMinimized = false;
  Show(FText);
  UserInterface().ProcessMessages();
}

void TfrmWait::Close() {
  FormHide();
  // Restoring also drops the restore step, which must not reach a freed window.
  if (FMinimized) UserInterface().RestoreApplication();
  FMinimized = false;
  IsClosed = true;
}

}  // namespace qdb
