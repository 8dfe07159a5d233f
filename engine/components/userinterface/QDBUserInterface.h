#pragma once
// TQDBUserInterface: everything the engine shows the user or asks of them, set once by
// the application (SetUserInterface). Without one the engine runs headless: questions
// answer No, the password prompt answers Cancel, nothing shows and processing messages
// does nothing, which is what this base class does.

#include <functional>
#include <string>

namespace qdb {

enum class TQDBMessageIcon { Information, Warning, Error };

class TfrmWait;

class TQDBUserInterface {
public:
  virtual ~TQDBUserInterface() = default;

  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& Text);
  // A message with an icon and OK.
  virtual void ShowMessage(const std::string& Text, TQDBMessageIcon Icon);
  // The password prompt for the database Name: true for OK, with the text typed in
  // Password; false for Cancel, Password untouched.
  virtual bool PromptPassword(const std::string& Name, std::string& Password);

  // A long operation starts and ends: all that time, shown or not, the application's
  // other windows refuse input, so that nothing closes the database or starts another
  // operation on it from inside the operation's message processing.
  virtual void BeginOperation();
  virtual void EndOperation();
  // The progress window: shown, hidden, its text and bar (0 to 100) changed. Its
  // buttons act on Window (Abort and Background Mode) until it is hidden.
  virtual void ShowProgressWindow(const std::string& Text, int Position, TfrmWait& Window);
  virtual void HideProgressWindow();
  virtual void UpdateProgressWindow(const std::string& Text, int Position);
  // Minimises the application; OnRestore is called once when the user restores it,
  // unless RestoreApplication came first, which drops it.
  virtual void MinimizeApplication(std::function<void()> OnRestore);
  virtual void RestoreApplication();
  // Lets the application handle the events waiting for it.
  virtual void ProcessMessages();
};

// The interface in use: the application's, or the headless one.
TQDBUserInterface& UserInterface();
// Puts Interface in place (nullptr: headless again) and returns the one it replaced
// (nullptr for the headless one).
TQDBUserInterface* SetUserInterface(TQDBUserInterface* Interface);

}  // namespace qdb
