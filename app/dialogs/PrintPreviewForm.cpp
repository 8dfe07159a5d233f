/*
 * Shows the formatted pages of a print job in a preview widget with a scroll bar beside it and the
 * page number below. Each showing resets the range and returns to page 1; after that the bar and
 * the preview drive each other through signals. Printing is left to the caller, who learns the
 * choice from the dialog's result.
 */
#include "app/dialogs/PrintPreviewForm.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/richtext/RVPrintPreview.h"

namespace larderix {
namespace {

constexpr int WheelStep = 5;

}  // namespace

TPrintPreviewForm::TPrintPreviewForm(plat::TRVPrint& Print, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Предварительный просмотр"));
  btnPrint = new QPushButton(QStringLiteral("Печать"), this);
  btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
  RVPrintPreview = new plat::TRVPrintPreview(this);
  RVPrintPreview->SetRVPrint(&Print);
  RVPrintPreview->MouseWheelStep = WheelStep;
  ScrollBar = new QScrollBar(Qt::Vertical, this);
  // Holds the bar at 0, which is no page, until FormActivate knows the page count.
  ScrollBar->setRange(0, 0);
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);

  auto* top = new QHBoxLayout;
  top->addWidget(btnPrint);
  top->addWidget(btnClose);
  top->addStretch(1);
  auto* pages = new QHBoxLayout;
  pages->addWidget(RVPrintPreview, 1);
  pages->addWidget(ScrollBar);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(pages, 1);
  layout->addWidget(StatusBar);

  // A free area of 1920 x 1080 gives a window of 1280 x 810, centred in it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    resize(available.width() * 2 / 3, available.height() * 3 / 4);
    move(available.center() - rect().center());
  }

  connect(btnPrint, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  // Bar and preview signal each other; the round ends because setValue with an unchanged value
  // emits nothing.
  connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int Position) { ScrollBarChange(Position); });
  // The wheel turns the pages in the preview itself; the scroll bar follows it.
  connect(RVPrintPreview, &plat::TRVPrintPreview::PageChanged, ScrollBar, &QScrollBar::setValue);
}

void TPrintPreviewForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormActivate();
}

void TPrintPreviewForm::FormActivate() {
  RVPrintPreview->update();
  // Pages count from 1, and an empty document still gets the valid range 1 to 1.
  ScrollBar->setRange(1, std::max(1, RVPrintPreview->PageCount()));
  ScrollBar->setValue(1);
  RVPrintPreview->First();
  // Called directly, since a bar already at 1 emits no valueChanged and the status text would stay
  // old.
  ScrollBarChange(ScrollBar->value());
}

void TPrintPreviewForm::ScrollBarChange(int Position) {
  if (Position <= 0) return;
  RVPrintPreview->SetPageNo(Position);
  StatusBar->showMessage(
      QStringLiteral("Страница %1 из %2").arg(RVPrintPreview->PageNo()).arg(RVPrintPreview->PageCount()));
}

void TPrintPreviewForm::btnCloseClick() { reject(); }

}  // namespace larderix
