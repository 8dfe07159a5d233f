/*
 * Keeps a colour list whose last entry is a command, so the last real colour is tracked in
 * FShownIndex apart from the combo's current index. The currentIndexChanged handler updates it for
 * changes by user or code, while activated, which Qt emits for user choices only, leads to the
 * picker or OnColorChange. SetColor is therefore silent, and PickOtherColor calls OnColorChange
 * itself.
 */
#include "platform/richtext/RVColorCombo.h"

#include <QColorDialog>
#include <QPixmap>

namespace plat {
namespace {

// Must stay Qt::UserRole, the role under which addItem stores its third argument.
constexpr int ColorRole = Qt::UserRole;
// Marks the entries that are no colour of their own.
constexpr int KindRole = Qt::UserRole + 1;
// Kinds start at 1 because an entry without one reads back as 0.
constexpr int OwnColorKind = 1;
constexpr int PickerKind = 2;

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
  // clNone needs its own case: masked by ToQColor, 0x1FFFFFFF would come out white.
  swatch.fill(Color == clNone ? QColor(Qt::transparent) : ToQColor(Color));
  return QIcon(swatch);
}

}  // namespace

TRVColorCombo::TRVColorCombo(TColor AutoColor, bool AllowNone, QWidget* Parent)
    : QComboBox(Parent), FAutoColor(AutoColor) {
  addItem(Swatch(AutoColor), QStringLiteral("Авто"), AutoColor);
  if (AllowNone) addItem(Swatch(clNone), QStringLiteral("Нет"), clNone);
  for (const TNamedColor& c : StandardColors) addItem(Swatch(c.Color), QString::fromUtf8(c.Name), c.Color);
  addItem(QStringLiteral("Другой цвет..."));
  setItemData(count() - 1, PickerKind, KindRole);
  ChooseColor = [this](TColor& Color) {
    const QColor chosen = QColorDialog::getColor(ToQColor(Color), window(), QStringLiteral("Цвет"));
    if (chosen.isValid()) Color = FromQColor(chosen);
    return chosen.isValid();
  };
  // The picker entry is never the colour shown: the box keeps showing the last colour.
  connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int Index) {
    if (Index >= 0 && itemData(Index, KindRole).toInt() != PickerKind) FShownIndex = Index;
  });
  connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int Index) {
    if (itemData(Index, KindRole).toInt() == PickerKind) return PickOtherColor();
    if (OnColorChange) OnColorChange();
  });
}

void TRVColorCombo::PickOtherColor() {
  TColor color = itemData(FShownIndex, ColorRole).toInt();
  if (!ChooseColor(color)) {
    // The box is on the picker entry by now, so a cancelled choice has to move it back.
    setCurrentIndex(FShownIndex);
    return;
  }
  SetColor(color);
  if (OnColorChange) OnColorChange();
}

void TRVColorCombo::SetAutoCaption(const QString& Caption) { setItemText(0, Caption); }

TColor TRVColorCombo::Color() const { return itemData(FShownIndex, ColorRole).toInt(); }

void TRVColorCombo::SetColor(TColor Color) {
  // The first match wins: with an automatic colour of 0, SetColor(0) selects index 0, not the
  // black entry. The picker is skipped because its missing colour would also read as 0.
  int found = -1;
  for (int i = 0; i < count() && found < 0; ++i)
    if (itemData(i, KindRole).toInt() != PickerKind && itemData(i, ColorRole).toInt() == Color) found = i;
  if (found < 0) {
    found = findData(OwnColorKind, KindRole);
    if (found < 0) {
      // The own colour goes in just before the picker, which stays last, and earlier indexes,
      // FShownIndex among them, do not shift. Later own colours reuse this entry.
      found = count() - 1;
      insertItem(found, QStringLiteral("Свой цвет"));
      setItemData(found, OwnColorKind, KindRole);
    }
    setItemIcon(found, Swatch(Color));
    setItemData(found, Color, ColorRole);
    setItemData(found, ToQColor(Color).name().toUpper(), Qt::ToolTipRole);
  }
  setCurrentIndex(found);
}

TRVFontSizeCombo::TRVFontSizeCombo(QWidget* Parent) : QComboBox(Parent) {
  setEditable(true);
  for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) addItem(QString::number(size));
}

}  // namespace plat
