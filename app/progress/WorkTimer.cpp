/*
 * Measures elapsed clock time less the time modal windows were open. A single event filter keeps a
 * running modal total for the process; each timer notes that total at its start and later
 * subtracts only the growth.
 */
#include "app/progress/WorkTimer.h"

#include <QApplication>
#include <QEvent>
#include <QSet>
#include <QWidget>

#include "platform/os/Clock.h"

namespace larderix {
namespace {

// The milliseconds from Since to now; none when the clock was replaced by one behind it.
std::uint64_t MSSince(std::uint64_t Since) {
  const std::uint64_t now = plat::Clock().TickCount();
  return now > Since ? now - Since : 0;
}

// Adds up the time during which at least one modal window was shown.
class TModalTime : public QObject {
public:
  std::uint64_t TotalMS() const {
    // A span still open is added in, so the total is current even while a dialog is showing.
    return FTotal + (FOpen.isEmpty() ? 0 : MSSince(FOpenedAt));
  }

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::Show:
        if (const auto* widget = qobject_cast<const QWidget*>(Watched); widget && widget->isWindow() && widget->isModal())
          Opened(Watched);
        break;
      case QEvent::Hide:
      case QEvent::Destroy:
        // Hides of every kind of object arrive here; Closed ignores those not in the set,
        // including a Destroy after a Hide.
        Closed(Watched);
        break;
      default:
        break;
    }
    return false;
  }

private:
  void Opened(QObject* Window) {
    // Overlapping windows count once: opened at 100 and 200, closed at 300 and 500, they add 400.
    if (FOpen.isEmpty()) FOpenedAt = plat::Clock().TickCount();
    FOpen.insert(Window);
  }
  void Closed(QObject* Window) {
    if (!FOpen.remove(Window) || !FOpen.isEmpty()) return;
    FTotal += MSSince(FOpenedAt);
  }

  QSet<QObject*> FOpen;
  std::uint64_t FOpenedAt = 0;
  std::uint64_t FTotal = 0;
};

TModalTime* ModalTime() {
  static TModalTime* watch = [] {
    auto* made = new TModalTime;
    if (qApp) qApp->installEventFilter(made);
    return made;
  }();
  return watch;
}

}  // namespace

TWorkTimer::TWorkTimer() : FStarted(plat::Clock().TickCount()), FModalBefore(ModalTime()->TotalMS()) {}

std::uint64_t TWorkTimer::ElapsedMS() const {
  const std::uint64_t modal = ModalTime()->TotalMS() - FModalBefore;
  const std::uint64_t elapsed = MSSince(FStarted);
  // With 1000 ms passed and the modal total grown from 400 to 700, the answer is 700; the
  // comparison keeps the unsigned difference from wrapping.
  return elapsed > modal ? elapsed - modal : 0;
}

}  // namespace larderix
