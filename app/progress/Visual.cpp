#include "app/progress/Visual.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/WindowPlacement.h"
#include "platform/os/Clock.h"

namespace larderix {
namespace {

// The progress window's bar, which shows no text: the text Qt would otherwise put
// together from locale-formatted numbers at every step is never drawn, so it is not made.
class TTextlessProgressBar : public QProgressBar {
public:
  using QProgressBar::QProgressBar;
  QString text() const override { return QString(); }
};

}  // namespace

TVisual::TVisual(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      Panel1(new QFrame(this)),
      Label1(new QLabel(Panel1)),
      Timer(new QTimer(this)),
      Progress(new TTextlessProgressBar(this)),
      btnStop(new QPushButton(QString::fromUtf8("Стоп"), this)) {
  Panel1->setFrameShape(QFrame::StyledPanel);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  auto* panelLayout = new QVBoxLayout(Panel1);
  // Narrow margins leave the panel room for a text of two lines in the fixed height.
  panelLayout->setContentsMargins(4, 2, 4, 2);
  panelLayout->addWidget(Label1);
  Progress->setTextVisible(false);
  btnStop->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(Panel1, 1);
  layout->addWidget(Progress);
  layout->addWidget(btnStop, 0, Qt::AlignHCenter);
  setFixedSize(kWidth, kHeight);
  connect(Timer, &QTimer::timeout, this, &TVisual::TimerTimer);
  connect(btnStop, &QPushButton::clicked, this, &TVisual::btnStopClick);
}

TVisual::~TVisual() = default;

void TVisual::Start(const std::string& aCaption, const std::string& aText, unsigned Flags, int Count) {
  isStoped = false;
  StartVisualTime = plat::Clock().TickCount();
  LastVisualTime = StartVisualTime;
  setWindowTitle(QString::fromStdString(aCaption));
  Label1->setText(DisplayLines(aText));
  NextText.clear();
  Timer->start(kTimerMS);
  Progress->setRange(0, Count < 0 ? 0 : Count);
  Progress->setValue(0);
  const bool withStop = (Flags & kStopButton) != 0;
  btnStop->setVisible(withStop);
  setFixedSize(kWidth, withStop ? kHeight : kHeightWithoutStop);
  FEventsRun = false;
  if (!FGuard) FGuard.emplace();
}

bool TVisual::NextVisual() {
  if (Progress->value() < Progress->maximum()) {
    // The bar takes the step at once and is drawn at the timer's tick, with the text:
    // drawn at the step, as a bar draws itself whenever its chunk moves, it costs a
    // run of many short steps more than the steps do, at a rate no one can follow.
    // Updates that something else turned off stay off.
    const bool drawn = Progress->updatesEnabled();
    Progress->setAttribute(Qt::WA_UpdatesDisabled, true);
    Progress->setValue(Progress->value() + 1);
    Progress->setAttribute(Qt::WA_UpdatesDisabled, !drawn);
  }
  const std::uint64_t now = plat::Clock().TickCount();
  // A press on Stop needs the loop for its release, whatever the clock says.
  const bool stopPending = isStoped || btnStop->isDown();
  if (!FEventsRun || stopPending || now - FLastEvents >= kEventsEveryMS) {
    FEventsRun = true;
    FLastEvents = now;
    QApplication::processEvents();
  }
  return !isStoped;
}

void TVisual::TimerTimer() {
  const std::uint64_t now = plat::Clock().TickCount();
  const std::uint64_t since = now > LastVisualTime ? now - LastVisualTime : LastVisualTime - now;
  if (since < kTimerMS) return;
  if (isHidden()) {
    show();
    CentreOverMainWindow();  // its frame is known once shown
  }
  LastVisualTime = now;
  Progress->update();
  if (!NextText.empty()) {
    Label1->setText(DisplayLines(NextText));
    NextText.clear();
  }
}

void TVisual::Stop() {
  Timer->stop();
  hide();
  FGuard.reset();
}

void TVisual::CentreOverMainWindow() {
  if (parentWidget() != nullptr)
    CentreWindow(*this, parentWidget()->window()->frameGeometry());
  else
    CentreOnScreen(*this);
}

}  // namespace larderix
