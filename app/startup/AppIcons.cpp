/*
 * Paints the program's icons in code: one routine prepares a transparent square and runs a drawing
 * function on it, and the result becomes either PNG bytes or a window icon. Later shapes cover
 * earlier ones, so the order of the calls is part of each picture.
 */
#include "app/startup/AppIcons.h"

#include <functional>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace larderix {
namespace {

// Draw receives a painter with antialiasing on and works in pixels of the square, from 0 to
// kAppIconSize.
QImage DrawIcon(const std::function<void(QPainter&)>& Draw) {
  QImage image(kAppIconSize, kAppIconSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  Draw(painter);
  return image;
}

QByteArray Png(const QImage& Image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  Image.save(&buffer, "PNG");
  return png;
}

void DrawClosedBook(QPainter& Painter) {
  // The pages' edge, then the cover over it, then the spine.
  Painter.setPen(QPen(QColor(90, 60, 30), 1.5));
  Painter.setBrush(QColor(250, 245, 230));
  Painter.drawRoundedRect(QRectF(10.5, 6.5, 32, 38), 2, 2);
  // The cover ends at x 38.5 and y 41.5, the pages at 42.5 and 44.5, so a strip of paper shows at
  // the right and bottom.
  Painter.setBrush(QColor(150, 40, 30));
  Painter.drawRoundedRect(QRectF(6.5, 3.5, 32, 38), 3, 3);
  Painter.setBrush(QColor(110, 25, 20));
  Painter.drawRect(QRectF(6.5, 3.5, 6, 38));
  Painter.setPen(QPen(QColor(235, 200, 120), 2));
  Painter.drawLine(QPointF(18, 14), QPointF(33, 14));
  Painter.drawLine(QPointF(18, 19), QPointF(30, 19));
}

void DrawOpenCookbook(QPainter& Painter) {
  // Two pages on a red cover, lines of a recipe on them, and a wooden spoon across.
  Painter.setPen(QPen(QColor(110, 25, 20), 1.5));
  Painter.setBrush(QColor(150, 40, 30));
  Painter.drawRoundedRect(QRectF(2.5, 10.5, 43, 30), 3, 3);
  Painter.setPen(QPen(QColor(90, 60, 30), 1));
  Painter.setBrush(QColor(252, 248, 236));
  Painter.drawRect(QRectF(5.5, 8.5, 18, 29));
  Painter.drawRect(QRectF(24.5, 8.5, 18, 29));
  Painter.setPen(QPen(QColor(120, 120, 140), 1.2));
  for (double y : {14.0, 18.0, 22.0, 26.0}) {
    Painter.drawLine(QPointF(8, y), QPointF(21, y));
    Painter.drawLine(QPointF(27, y), QPointF(40, y));
  }
  Painter.setPen(QPen(QColor(120, 75, 30), 3, Qt::SolidLine, Qt::RoundCap));
  Painter.drawLine(QPointF(14, 44), QPointF(36, 22));
  Painter.setPen(QPen(QColor(90, 55, 20), 1));
  // Drawn after the handle, whose end at (36, 22) lies inside this ellipse, so the bowl hides the
  // joint.
  Painter.setBrush(QColor(170, 115, 50));
  Painter.drawEllipse(QPointF(38, 19), 5, 3.5);
}

}  // namespace

QByteArray BookIconPng() { return Png(DrawIcon(DrawClosedBook)); }

QByteArray ProgramIconPng() { return Png(DrawIcon(DrawOpenCookbook)); }

QIcon ProgramIcon() { return QIcon(QPixmap::fromImage(DrawIcon(DrawOpenCookbook))); }

}  // namespace larderix
