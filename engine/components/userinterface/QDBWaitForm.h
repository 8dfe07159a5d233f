#pragma once
// TfrmWait: the progress window of a long operation, drawn by the user interface. It
// lives for the operation: made at its start (the interface hears BeginOperation) and
// freed at its end (EndOperation), also when the operation raises.
//
// Show arms it; the window appears only once 500 ms have passed on the clock by the
// first processing of messages, and only when the operation has not closed it and the
// bar stands at 50 or less: an operation that passes half way in time never shows it.
// Abort sets Terminated, which the operation reads at its next progress step.
// Background mode hides the window and minimises the application; restoring the
// application arms the window again with the same text.

#include <cstdint>
#include <string>

namespace qdb {

class TfrmWait {
public:
  // Caption "Please Wait...", client area 312 x 118; the buttons "Abort" and
  // "Background Mode"; the text "Wait..." until Show gives another.
  static constexpr const char* kCaption = "Please Wait...";
  static constexpr int kShowDelayMS = 500;

  TfrmWait();
  TfrmWait(const TfrmWait&) = delete;
  TfrmWait& operator=(const TfrmWait&) = delete;
  ~TfrmWait();

  // Sets the text, clears Terminated and starts the 500 ms timer.
  void Show(const std::string& Text);
  // Processes the application's messages, first showing the window when its timer has
  // run out.
  void ProcessMessages();
  // The bar, 0 to 100.
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  const std::string& Text() const { return FText; }

  void btnCancelClick() { Terminated = true; }
  void btnBgModeClick();
  // Hides the window for good, restoring a minimised application.
  void Close();

  bool IsShown = false;
  bool IsClosed = false;
  bool Terminated = false;

private:
  void ShowFormOnTimer();
  void FormShow();
  void FormHide();
  void RestoreStep();

  std::string FText = "Wait...";
  int FPosition = 0;
  bool FTimerRunning = false;
  std::uint64_t FTimerStart = 0;
  bool FMinimized = false;
};

}  // namespace qdb
