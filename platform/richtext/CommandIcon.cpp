#include "platform/richtext/CommandIcon.h"

#include <algorithm>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace plat {
namespace {

// Installed by the program's setup; its full-colour icons are PNG files that Qt reads
// without a vector-image plug-in.
constexpr const char* kInstalledTheme = "Adwaita";

const int LabelSizes[] = {16, 24, 32};

QPixmap DrawnLabel(const QString& Label, int Size) {
  QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double edge = Size / 16.0;
  painter.setPen(QPen(QColor(70, 90, 120), edge));
  painter.setBrush(QColor(235, 240, 248));
  painter.drawRoundedRect(QRectF(edge / 2, edge / 2, Size - edge, Size - edge), 2 * edge, 2 * edge);
  QFont font;
  font.setBold(true);
  // One or two characters fill the tile; longer labels shrink to fit.
  font.setPixelSize(std::max(6, int(Size * (Label.size() <= 1 ? 0.7 : 0.5))));
  painter.setFont(font);
  painter.setPen(QColor(30, 50, 90));
  painter.drawText(QRectF(0, 0, Size, Size), Qt::AlignCenter, Label);
  painter.end();
  return QPixmap::fromImage(image);
}

}  // namespace

QIcon CommandIcon(const char* ThemeName, const QString& Label) {
  const QString name = QString::fromLatin1(ThemeName);
  if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  QIcon icon;
  for (int size : LabelSizes) icon.addPixmap(DrawnLabel(Label, size));
  return icon;
}

void UseInstalledIconTheme() {
  QIcon::setFallbackThemeName(QString::fromLatin1(kInstalledTheme));
  // Without a desktop session Qt knows no theme at all, and the fallback alone is not
  // searched.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
    QIcon::setThemeName(QString::fromLatin1(kInstalledTheme));
}

}  // namespace plat
