#pragma once
// TInputGuard: while a long operation or a download runs, the application's windows
// keep painting, timers fire and the network goes on, but input (keys, mouse, wheel,
// drops, shortcuts, close requests) reaches only windows shown after the operation
// began: its progress window and the boxes opened meanwhile. Every other window
// refuses it, so nothing closes a window or starts a command under the operation.
//
// One application event filter serves every operation; guards nest, and the filter
// stays until the outermost one ends. The windows refused are those visible when the
// outermost guard began.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace plat {
class THttpClient;
}

namespace larderix {

class TInputGuard {
public:
  TInputGuard() { Acquire(); }
  ~TInputGuard() { Release(); }
  TInputGuard(const TInputGuard&) = delete;
  TInputGuard& operator=(const TInputGuard&) = delete;

  // The same, for owners whose guarded span does not follow a scope.
  static void Acquire();
  static void Release();
  static bool Active();
};

// Makes Client hold the guard whenever a request waits.
void GuardWaits(plat::THttpClient& Client);

// The event filter behind the guards.
class TInputFilter : public QObject {
  Q_OBJECT
public:
  TInputFilter();
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  bool Refuses(const QObject* Receiver) const;
  bool RefusesWindow(const QWidget* Window) const;

  QList<QPointer<QWidget>> FRefused;
};

}  // namespace larderix
