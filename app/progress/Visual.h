#pragma once
// TVisual: the progress window of a long book operation (loading, converting,
// formatting, compressing pictures, searching). The operation stays in control and
// calls NextVisual once per step; the window appears only once the operation has run
// half a second, shows the bar's position and the latest text queued at most every
// 500 ms, and may offer a Stop button. From Start to Stop the other windows refuse
// input (TInputGuard).
//
// A dialog without title-bar buttons, on top, centred over its owner's main window.

#include <cstdint>
#include <optional>
#include <string>

#include <QDialog>

#include "app/progress/InputGuard.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace larderix {

class TVisual : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidth = 350;
  static constexpr int kHeight = 120;
  static constexpr int kHeightWithoutStop = kHeight - 25;
  static constexpr int kTimerMS = 500;
  // The least time between two passes of the event loop inside NextVisual.
  static constexpr std::uint64_t kEventsEveryMS = 20;
  // Bit 0 of Start's flags: offer the Stop button.
  static constexpr unsigned kStopButton = 1;

  explicit TVisual(QWidget* Owner);
  ~TVisual() override;

  // Prepares the window for Count steps, hidden, its timer running.
  void Start(const std::string& aCaption, const std::string& aText, unsigned Flags, int Count);
  // One step: the bar moves on (drawn at the timer's tick), the events waiting
  // are handled (at most every 20 ms by the clock, and always while Stop is being
  // pressed); false once Stop was pressed.
  bool NextVisual();
  // Queues a text; the timer shows the latest one.
  void SetText(const std::string& aText) { NextText = aText; }
  // Ends the display: the timer stops, the window hides, input goes to every window.
  void Stop();

  void TimerTimer();
  void btnStopClick() { isStoped = true; }

  QFrame* Panel1;
  QLabel* Label1;
  QTimer* Timer;
  QProgressBar* Progress;
  QPushButton* btnStop;

  std::uint64_t StartVisualTime = 0;
  std::uint64_t LastVisualTime = 0;
  std::string NextText;
  bool isStoped = false;

protected:
  // Escape and Enter reach the Stop button only through its own click.
  void reject() override {}

private:
  void CentreOverMainWindow();

  std::optional<TInputGuard> FGuard;
  std::uint64_t FLastEvents = 0;
  bool FEventsRun = false;
};

}  // namespace larderix
