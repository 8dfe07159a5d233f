#pragma once
// InputProbe: a top-level window that records which input reached it (clicks on its
// button, typing in its edit box, wheel turns, drops, its shortcut, close requests),
// and what goes on regardless (paints).

#include <string>

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace larderix::test {

class InputProbe : public QWidget {
public:
  InputProbe() : Button(new QPushButton("Press", this)), Edit(new QLineEdit(this)), Shortcut(new QAction(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Button);
    layout->addWidget(Edit);
    setAcceptDrops(true);
    Shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    addAction(Shortcut);
    QObject::connect(Button, &QPushButton::clicked, [this] { Log += "click "; });
    QObject::connect(Shortcut, &QAction::triggered, [this] { Log += "shortcut "; });
    resize(200, 100);
  }

  QPushButton* Button;
  QLineEdit* Edit;
  QAction* Shortcut;
  std::string Log;
  int Paints = 0;

protected:
  void wheelEvent(QWheelEvent*) override { Log += "wheel "; }
  void dragEnterEvent(QDragEnterEvent* Event) override { Event->acceptProposedAction(); }
  void dropEvent(QDropEvent*) override { Log += "drop "; }
  void closeEvent(QCloseEvent* Event) override {
    Log += "close ";
    QWidget::closeEvent(Event);
  }
  void paintEvent(QPaintEvent*) override { ++Paints; }
};

// One kind of input, sent to the probe as the window system or the user would.
struct InputKind {
  const char* Name;
  void (*Send)(InputProbe&);
  const char* Logged;  // what the probe logs when the input reaches it
};

inline void Click(InputProbe& Probe) { QTest::mouseClick(Probe.Button, Qt::LeftButton); }
inline void Type(InputProbe& Probe) { QTest::keyClicks(Probe.Edit, "ab"); }
inline void PressShortcut(InputProbe& Probe) { QTest::keyClick(&Probe, Qt::Key_K, Qt::ControlModifier); }
inline void Wheel(InputProbe& Probe) {
  QWheelEvent wheel(QPointF(5, 5), Probe.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&Probe, &wheel);
}
inline void Drop(InputProbe& Probe) {
  QMimeData data;
  data.setText("dropped");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&Probe, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&Probe, &drop);
}
// The window system's close request arrives at the window's native side.
inline void RequestClose(InputProbe& Probe) {
  QCloseEvent close;
  QSpontaneKeyEvent::setSpontaneous(&close);
  QCoreApplication::sendEvent(Probe.windowHandle(), &close);
}

inline const InputKind kInputKinds[] = {
    {"mouse click", Click, "click "},  {"typing", Type, ""},          {"shortcut", PressShortcut, "shortcut "},
    {"wheel", Wheel, "wheel "},        {"drop", Drop, "drop "},        {"close request", RequestClose, "close "},
};

// What a probe shows of the input that reached it: its log and its edit box's text.
inline std::string Received(const InputProbe& Probe) { return Probe.Log + Probe.Edit->text().toStdString(); }

}  // namespace larderix::test
