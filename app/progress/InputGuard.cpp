#include "app/progress/InputGuard.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QShortcut>

#include "platform/net/HttpClient.h"

namespace larderix {

namespace {

int nesting = 0;
std::unique_ptr<TInputFilter> filter;

bool IsInput(QEvent::Type Type) {
  switch (Type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// The widget whose window an event for Receiver acts on.
const QWidget* TargetWidget(const QObject* Receiver) {
  if (const auto* widget = qobject_cast<const QWidget*>(Receiver)) return widget;
  // Shortcuts of actions and shortcut objects fire from a key in the active window.
  if (qobject_cast<const QAction*>(Receiver) || qobject_cast<const QShortcut*>(Receiver))
    return QApplication::activeWindow();
  // Input reaches a widget's native window first and the widget after: the widget
  // decides.
  return nullptr;
}

}  // namespace

TInputFilter::TInputFilter() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) FRefused.append(window);
}

bool TInputFilter::RefusesWindow(const QWidget* Window) const {
  for (const QPointer<QWidget>& refused : FRefused)
    if (refused == Window) return true;
  return false;
}

bool TInputFilter::Refuses(const QObject* Receiver) const {
  const QWidget* target = TargetWidget(Receiver);
  return target != nullptr && RefusesWindow(target->window());
}

bool TInputFilter::eventFilter(QObject* Watched, QEvent* Event) {
  if (!IsInput(Event->type())) return false;
  // A program closing its own windows is no input; the window system's request is.
  // The widget's answer is its native window's.
  if (Event->type() == QEvent::Close && !Event->spontaneous()) return false;
  if (!Refuses(Watched)) return false;
  // Accepted, an override keeps the key from triggering a shortcut; ignored, a close
  // request leaves the window open.
  if (Event->type() == QEvent::Close)
    Event->ignore();
  else
    Event->accept();
  return true;
}

void TInputGuard::Acquire() {
  if (nesting++ > 0) return;
  filter = std::make_unique<TInputFilter>();
  qApp->installEventFilter(filter.get());
}

void TInputGuard::Release() {
  if (nesting == 0 || --nesting > 0) return;
  filter.reset();  // removes itself from the application
}

bool TInputGuard::Active() { return nesting > 0; }

void GuardWaits(plat::THttpClient& Client) { Client.SetWaitHooks(&TInputGuard::Acquire, &TInputGuard::Release); }

}  // namespace larderix
