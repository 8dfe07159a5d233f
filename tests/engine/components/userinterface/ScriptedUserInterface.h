#pragma once
// ScriptedUserInterface: a user interface for tests. While it lives it is the engine's
// interface; it answers questions and password prompts from queues (No and Cancel
// once they run out), runs the actions queued for message processing (a button
// pressed, the application restored), one per processing, and logs every call.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/components/userinterface/QDBUserInterface.h"

namespace qdb::test {

class ScriptedUserInterface : public TQDBUserInterface {
public:
  ScriptedUserInterface() : FPrevious(SetUserInterface(this)) {}
  ~ScriptedUserInterface() override { SetUserInterface(FPrevious); }
  ScriptedUserInterface(const ScriptedUserInterface&) = delete;
  ScriptedUserInterface& operator=(const ScriptedUserInterface&) = delete;

  bool AskYesNo(const std::string& Text) override {
    Log.push_back("ask " + Text);
    return Pop(Answers).value_or(false);
  }
  void ShowMessage(const std::string& Text, TQDBMessageIcon) override { Log.push_back("message " + Text); }
  bool PromptPassword(const std::string& Name, std::string& Password) override {
    Log.push_back("prompt " + Name);
    std::optional<std::optional<std::string>> next = Pop(Passwords);
    if (!next || !*next) return false;  // Cancel
    Password = **next;
    return true;
  }
  void BeginOperation() override { Log.push_back("begin"); }
  void EndOperation() override { Log.push_back("end"); }
  void ShowProgressWindow(const std::string& Text, int Position, TfrmWait&) override {
    Log.push_back("show " + Text + " " + std::to_string(Position));
  }
  void HideProgressWindow() override { Log.push_back("hide"); }
  void UpdateProgressWindow(const std::string& Text, int Position) override {
    Log.push_back("update " + Text + " " + std::to_string(Position));
  }
  void MinimizeApplication(std::function<void()> OnRestore) override {
    Log.push_back("minimize");
    FOnRestore = std::move(OnRestore);
  }
  void RestoreApplication() override {
    Log.push_back("restore");
    FOnRestore = nullptr;
  }
  void ProcessMessages() override {
    Log.push_back("messages");
    if (std::optional<std::function<void()>> action = Pop(Actions); action && *action) (*action)();
  }
  // The user restores the minimised application.
  void UserRestores() {
    Log.push_back("user restores");
    std::function<void()> onRestore = std::move(FOnRestore);
    FOnRestore = nullptr;
    if (onRestore) onRestore();
  }

  std::deque<bool> Answers;
  std::deque<std::optional<std::string>> Passwords;  // nullopt: Cancel
  std::deque<std::function<void()>> Actions;         // empty function: nothing that time
  std::vector<std::string> Log;

private:
  template <class T>
  static std::optional<T> Pop(std::deque<T>& Queue) {
    if (Queue.empty()) return std::nullopt;
    T front = std::move(Queue.front());
    Queue.pop_front();
    return front;
  }

  TQDBUserInterface* FPrevious;
  std::function<void()> FOnRestore;
};

}  // namespace qdb::test
