#pragma once
// TEngineUserInterface: the engine's questions, messages, password prompt and progress
// window as Qt windows over the application's main window. While it lives it is the
// engine's user interface (SetEngineUserInterface); it puts the previous one back when
// it goes.
//
// Every operation of the engine holds the input guard from start to end. Background
// mode minimises every top-level window; restoring the main window is the user's
// restore, reported once to the engine.

#include <functional>
#include <memory>
#include <string>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "engine/components/userinterface/QDBUserInterface.h"

namespace larderix {

class TWaitWindow;

class TEngineUserInterface : public QObject, public qdb::TQDBUserInterface {
  Q_OBJECT
public:
  explicit TEngineUserInterface(QWidget* MainWindow);
  ~TEngineUserInterface() override;

  bool AskYesNo(const std::string& Text) override;
  void ShowMessage(const std::string& Text, qdb::TQDBMessageIcon Icon) override;
  bool PromptPassword(const std::string& Name, std::string& Password) override;
  void BeginOperation() override;
  void EndOperation() override;
  void ShowProgressWindow(const std::string& Text, int Position, qdb::TfrmWait& Window) override;
  void HideProgressWindow() override;
  void UpdateProgressWindow(const std::string& Text, int Position) override;
  void MinimizeApplication(std::function<void()> OnRestore) override;
  void RestoreApplication() override;
  void ProcessMessages() override;

  // The progress window, made at its first showing; null before.
  TWaitWindow* WaitWindow() const { return FWaitWindow.get(); }

protected:
  // Watches the main window for its restore.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QPointer<QWidget> FMainWindow;
  qdb::TQDBUserInterface* FPrevious;
  std::unique_ptr<TWaitWindow> FWaitWindow;
  QList<QPointer<QWidget>> FMinimized;
  std::function<void()> FOnRestore;
};

// Makes the engine show its windows over MainWindow for as long as the answer lives.
std::unique_ptr<TEngineUserInterface> SetEngineUserInterface(QWidget* MainWindow);

}  // namespace larderix
