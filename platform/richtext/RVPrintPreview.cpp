/*
 * Shows one formatted page at a time, scaled to fit the widget, and turns pages by the wheel. Page
 * count, size and drawing come from the TRVPrint; page changes go through SetPageNo, which clamps,
 * repaints and then signals.
 */
#include "platform/richtext/RVPrintPreview.h"

#include <algorithm>

#include <QPainter>
#include <QWheelEvent>

#include "platform/richtext/RVPrint.h"

namespace plat {

TRVPrintPreview::TRVPrintPreview(QWidget* Parent) : QWidget(Parent) {}

int TRVPrintPreview::PageCount() const { return FPrint ? FPrint->PagesCount() : 0; }

void TRVPrintPreview::SetPageNo(int PageNo) {
  // The inner max keeps the range valid when there are no pages: it is then 1 to 1.
  const int page = std::clamp(PageNo, 1, std::max(1, PageCount()));
  if (page == FPageNo) return;
  FPageNo = page;
  update();
  emit PageChanged(FPageNo);
}

void TRVPrintPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::gray);
  if (!FPrint || PageCount() == 0) return;
  const QSizeF page = FPrint->PageSizeMM();
  const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
  const double scale = std::min(area.width() / page.width(), area.height() / page.height());
  const QSizeF shown = page * scale;
  const QRectF target(area.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
  painter.setRenderHint(QPainter::Antialiasing);
  FPrint->DrawPage(painter, FPageNo, target);
  painter.setPen(Qt::black);
  painter.drawRect(target);
}

void TRVPrintPreview::wheelEvent(QWheelEvent* Event) {
  FWheelDelta += Event->angleDelta().y();
  const int perPage = 120 * std::max(MouseWheelStep, 1);
  // The remainder is kept for the next event: at a step of 5 a page takes 600, so a total of 700
  // turns one page and leaves 100.
  const int pages = FWheelDelta / perPage;
  FWheelDelta -= pages * perPage;
  if (pages != 0) SetPageNo(FPageNo - pages);
  Event->accept();
}

}  // namespace plat
