/*
 * Draws the small tree and rating pictures in code, with no image files. TreeViewImage and
 * SignImage are the way in: each builds its whole set at the first call, keeps it in a function
 * static and then hands out icons by index. Recipe pages and rating signs take their colour from
 * one table, so a rating looks alike in both.
 */
#include "app/bookwindow/BookImages.h"

#include <array>

#include <QPainter>
#include <QPixmap>

namespace larderix {
namespace {

// The colour of each rating, from "not tried" to "super".
const std::array<QColor, SignImageCount> kRatingColors = {QColor(0xa0, 0xa0, 0xa0), QColor(0x40, 0x80, 0xd0),
                                                          QColor(0xd0, 0x60, 0x30), QColor(0x40, 0xa0, 0x40),
                                                          QColor(0xe0, 0xb0, 0x10)};

// The pixels of a new pixmap are undefined until filled; the transparent fill lets the drawing
// stand on any background.
QPixmap Blank() {
  QPixmap picture(BookImageSize, BookImageSize);
  picture.fill(Qt::transparent);
  return picture;
}

QIcon Folder(bool Open) {
  QPixmap picture = Blank();
  QPainter painter(&picture);
  painter.setPen(QColor(0x80, 0x60, 0x10));
  painter.setBrush(QColor(0xf0, 0xc8, 0x50));
  painter.drawRect(1, 3, 6, 2);
  painter.drawRect(1, 4, 13, 9);
  if (Open) {
    painter.setBrush(QColor(0xfa, 0xe0, 0x90));
    painter.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
  }
  return QIcon(picture);
}

// Rating indexes the colours unchecked; the calls below pass 0 to 4.
QIcon Recipe(int Rating) {
  QPixmap picture = Blank();
  QPainter painter(&picture);
  painter.setPen(QColor(0x50, 0x50, 0x50));
  painter.setBrush(Qt::white);
  painter.drawRect(2, 1, 11, 13);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kRatingColors[std::size_t(Rating)]);
  painter.drawEllipse(QPoint(7, 8), 4, 4);
  return QIcon(picture);
}

QIcon Sign(int Rating) {
  QPixmap picture = Blank();
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(0x50, 0x50, 0x50));
  painter.setBrush(kRatingColors[std::size_t(Rating)]);
  painter.drawEllipse(QRectF(2, 2, 12, 12));
  return QIcon(picture);
}

}  // namespace

// Recipes follow the two folders, so the index is the rating plus 2: index 5 is Recipe(3). Index 7
// or -1 gives an empty icon.
QIcon TreeViewImage(int Index) {
  static const std::array<QIcon, TreeViewImageCount> images = {Folder(false), Folder(true), Recipe(0), Recipe(1),
                                                               Recipe(2),     Recipe(3),    Recipe(4)};
  return Index >= 0 && Index < TreeViewImageCount ? images[std::size_t(Index)] : QIcon();
}

QIcon SignImage(int Index) {
  static const std::array<QIcon, SignImageCount> images = {Sign(0), Sign(1), Sign(2), Sign(3), Sign(4)};
  return Index >= 0 && Index < SignImageCount ? images[std::size_t(Index)] : QIcon();
}

}  // namespace larderix
