/*
 * Carries the engine's user interface calls over to Qt windows, converting texts between the
 * engine's code page and Unicode on the way. Construction registers the object with the engine and
 * destruction puts the previous interface back. One progress window is kept and reused between
 * operations. MinimizeApplication, RestoreApplication and eventFilter share the list of minimised
 * windows and a restore callback that runs at most once.
 */
#include "app/progress/EngineUserInterface.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>

#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/QDBPassDialog.h"
#include "app/progress/EngineText.h"
#include "app/progress/InputGuard.h"
#include "app/progress/WaitWindow.h"

namespace larderix {

namespace {

struct TMessageKind {
  QMessageBox::Icon Icon;
  const char* Caption;
};

TMessageKind KindOf(qdb::TQDBMessageIcon Icon) {
  switch (Icon) {
    case qdb::TQDBMessageIcon::Warning:
      return {QMessageBox::Warning, "Warning"};
    case qdb::TQDBMessageIcon::Error:
      return {QMessageBox::Critical, "Error"};
    case qdb::TQDBMessageIcon::Information:
      break;
  }
  return {QMessageBox::Information, "Information"};
}

}  // namespace

// FPrevious is not owned: the interface it points to must outlive this object, and nested
// instances must go in reverse order of their making.
TEngineUserInterface::TEngineUserInterface(QWidget* MainWindow)
    : FMainWindow(MainWindow), FPrevious(qdb::SetUserInterface(this)) {}

TEngineUserInterface::~TEngineUserInterface() {
  qdb::SetUserInterface(FPrevious);
  // The main window may be destroyed first; its QPointer is null then.
  if (FMainWindow) FMainWindow->removeEventFilter(this);
}

// The engine's question in the application's own box: its title and Russian buttons.
bool TEngineUserInterface::AskYesNo(const std::string& Text) {
  return larderix::AskYesNo(FMainWindow, ApplicationTitle, EngineText(Text).toStdString(), QMessageBox::Question,
                            true);
}

void TEngineUserInterface::ShowMessage(const std::string& Text, qdb::TQDBMessageIcon Icon) {
  const TMessageKind kind = KindOf(Icon);
  QMessageBox box(kind.Icon, QString::fromLatin1(kind.Caption), EngineText(Text), QMessageBox::NoButton, FMainWindow);
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.exec();
}

bool TEngineUserInterface::PromptPassword(const std::string& Name, std::string& Password) {
  TQDBPassDialog dialog(FMainWindow);
  QString typed;
  // When Execute returns false, Password keeps the caller's value.
  if (!dialog.Execute(EngineText(Name), typed)) return false;
  Password = ToEngineText(typed);
  return true;
}

// Calls must pair with EndOperation: the guard counts nesting, and input stays refused until the
// outermost release.
void TEngineUserInterface::BeginOperation() { TInputGuard::Acquire(); }

void TEngineUserInterface::EndOperation() { TInputGuard::Release(); }

void TEngineUserInterface::ShowProgressWindow(const std::string& Text, int Position, qdb::TfrmWait& Window) {
  if (!FWaitWindow) FWaitWindow = std::make_unique<TWaitWindow>();
  FWaitWindow->ShowFor(Window, Text, Position);
}

void TEngineUserInterface::HideProgressWindow() {
  if (FWaitWindow) FWaitWindow->Detach();
}

void TEngineUserInterface::UpdateProgressWindow(const std::string& Text, int Position) {
  if (FWaitWindow) FWaitWindow->Update(Text, Position);
}

void TEngineUserInterface::MinimizeApplication(std::function<void()> OnRestore) {
  FOnRestore = std::move(OnRestore);
  FMinimized.clear();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Windows already minimised stay out of the list, so RestoreApplication does not open them.
    if (!window->isVisible() || window->isMinimized()) continue;
    FMinimized.append(window);
    window->showMinimized();
  }
  if (FMainWindow) FMainWindow->installEventFilter(this);
}

void TEngineUserInterface::RestoreApplication() {
  // The callback and the filter go before any window is shown, so that a restore by the program is
  // not reported as the user's.
  FOnRestore = nullptr;
  if (FMainWindow) FMainWindow->removeEventFilter(this);
  // Windows destroyed meanwhile have become null, and those restored already keep their present
  // state.
  for (const QPointer<QWidget>& window : FMinimized)
    if (window && window->isMinimized()) window->showNormal();
  FMinimized.clear();
}

void TEngineUserInterface::ProcessMessages() { QApplication::processEvents(); }

bool TEngineUserInterface::eventFilter(QObject* Watched, QEvent* Event) {
  // This event also reports other state changes, such as minimising itself; only a main window no
  // longer minimised counts as restored.
  if (Watched == FMainWindow && Event->type() == QEvent::WindowStateChange && !FMainWindow->isMinimized()) {
    FMainWindow->removeEventFilter(this);
    // The state is cleared before the call, so the callback may start another MinimizeApplication
    // without its new callback or list being wiped afterwards.
    std::function<void()> onRestore = std::move(FOnRestore);
    FOnRestore = nullptr;
    FMinimized.clear();
    if (onRestore) onRestore();
  }
  return false;
}

std::unique_ptr<TEngineUserInterface> SetEngineUserInterface(QWidget* MainWindow) {
  return std::make_unique<TEngineUserInterface>(MainWindow);
}

}  // namespace larderix
