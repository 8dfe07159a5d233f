#include "platform/richtext/RVColorCombo.h"

#include <QPixmap>

namespace plat {
namespace {

constexpr int ColorRole = Qt::UserRole;

struct TNamedColor {
  const char* Name;
  TColor Color;
};

const TNamedColor StandardColors[] = {
    {"Чёрный", 0x000000},   {"Бордовый", 0x000080},  {"Зелёный", 0x008000}, {"Оливковый", 0x008080},
    {"Тёмно-синий", 0x800000}, {"Фиолетовый", 0x800080}, {"Сине-зелёный", 0x808000}, {"Серый", 0x808080},
    {"Серебристый", 0xC0C0C0}, {"Красный", 0x0000FF}, {"Лайм", 0x00FF00}, {"Жёлтый", 0x00FFFF},
    {"Синий", 0xFF0000},     {"Фуксия", 0xFF00FF},    {"Голубой", 0xFFFF00},  {"Белый", 0xFFFFFF},
};

QIcon Swatch(TColor Color) {
  QPixmap swatch(12, 12);
  swatch.fill(Color == clNone ? QColor(Qt::transparent) : ToQColor(Color));
  return QIcon(swatch);
}

}  // namespace

TRVColorCombo::TRVColorCombo(TColor AutoColor, bool AllowNone, QWidget* Parent)
    : QComboBox(Parent), FAutoColor(AutoColor) {
  addItem(Swatch(AutoColor), QStringLiteral("Авто"), AutoColor);
  if (AllowNone) addItem(Swatch(clNone), QStringLiteral("Нет"), clNone);
  for (const TNamedColor& c : StandardColors) addItem(Swatch(c.Color), QString::fromUtf8(c.Name), c.Color);
  connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] {
    if (OnColorChange) OnColorChange();
  });
}

void TRVColorCombo::SetAutoCaption(const QString& Caption) { setItemText(0, Caption); }

TColor TRVColorCombo::Color() const { return currentData(ColorRole).toInt(); }

void TRVColorCombo::SetColor(TColor Color) {
  int found = findData(Color, ColorRole);
  if (found < 0) {
    addItem(Swatch(Color), ToQColor(Color).name().toUpper(), Color);
    found = count() - 1;
  }
  setCurrentIndex(found);
}

TRVFontSizeCombo::TRVFontSizeCombo(QWidget* Parent) : QComboBox(Parent) {
  setEditable(true);
  for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) addItem(QString::number(size));
}

}  // namespace plat
