/*
 * Keeps the process-wide pointer to the interface in use, with do-nothing defaults behind it.
 * UserInterface reads the pointer at each call and falls back to the headless object when it is
 * null, so callers need no null test.
 */
#include "engine/components/userinterface/QDBUserInterface.h"

#include <atomic>

namespace qdb {

namespace {
TQDBUserInterface headless;
std::atomic<TQDBUserInterface*> current{nullptr};
}  // namespace

bool TQDBUserInterface::AskYesNo(const std::string&) { return false; }
void TQDBUserInterface::ShowMessage(const std::string&, TQDBMessageIcon) {}
bool TQDBUserInterface::PromptPassword(const std::string&, std::string&) { return false; }
void TQDBUserInterface::BeginOperation() {}
void TQDBUserInterface::EndOperation() {}
void TQDBUserInterface::ShowProgressWindow(const std::string&, int, TfrmWait&) {}
void TQDBUserInterface::HideProgressWindow() {}
void TQDBUserInterface::UpdateProgressWindow(const std::string&, int) {}
void TQDBUserInterface::MinimizeApplication(std::function<void()>) {}
void TQDBUserInterface::RestoreApplication() {}
void TQDBUserInterface::ProcessMessages() {}

TQDBUserInterface& UserInterface() {
  TQDBUserInterface* set = current.load();
  return set != nullptr ? *set : headless;
}

// Interface is not owned here: whoever sets it must keep it alive until another takes its place.
TQDBUserInterface* SetUserInterface(TQDBUserInterface* Interface) { return current.exchange(Interface); }

}  // namespace qdb
