/*
 * Draws the closed book on a transparent square and returns it encoded as PNG bytes, held in
 * memory throughout.
 */
#include "app/startup/BookIcon.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace larderix {

QByteArray BookIconPng() {
  QImage image(kBookIconSize, kBookIconSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    // The painter lives only in this block, so painting has ended before the image is saved.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pages' edge, then the cover over it, then the spine.
    painter.setPen(QPen(QColor(90, 60, 30), 1.5));
    painter.setBrush(QColor(250, 245, 230));
    painter.drawRoundedRect(QRectF(10.5, 6.5, 32, 38), 2, 2);
    // Set 4 left of and 3 above the pages, the cover leaves their right and bottom edges visible.
    painter.setBrush(QColor(150, 40, 30));
    painter.drawRoundedRect(QRectF(6.5, 3.5, 32, 38), 3, 3);
    painter.setBrush(QColor(110, 25, 20));
    painter.drawRect(QRectF(6.5, 3.5, 6, 38));
    painter.setPen(QPen(QColor(235, 200, 120), 2));
    painter.drawLine(QPointF(18, 14), QPointF(33, 14));
    painter.drawLine(QPointF(18, 19), QPointF(30, 19));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace larderix
