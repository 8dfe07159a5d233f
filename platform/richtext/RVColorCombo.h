#pragma once
// TRVColorCombo: a colour box with the automatic colour (its caption settable), "Нет"
// where no colour is allowed, the standard colours, the user's own colour ("Свой цвет",
// its swatch showing it) and, last, "Другой цвет..." that opens a colour dialog.
// OnColorChange follows the user's choice.

#include <functional>

#include <QComboBox>

#include "platform/richtext/RVColor.h"

namespace plat {

class TRVColorCombo : public QComboBox {
  Q_OBJECT

public:
  TRVColorCombo(TColor AutoColor, bool AllowNone, QWidget* Parent = nullptr);

  // The automatic colour's caption; "Авто" unless set.
  void SetAutoCaption(const QString& Caption);
  TColor Color() const;
  bool IsAuto() const { return currentIndex() == 0; }
  // Shows Color; one that is not in the list becomes the own colour.
  void SetColor(TColor Color);

  std::function<void()> OnColorChange;
  // Asks for a colour, starting from Color; false when none was chosen. Qt's colour
  // dialog unless replaced (tests put in their own).
  std::function<bool(TColor& Color)> ChooseColor;

private:
  void PickOtherColor();

  TColor FAutoColor;
  int FShownIndex = 0;
};

// The font-size box: any integer typed is taken (the style sheet keeps it).
class TRVFontSizeCombo : public QComboBox {
  Q_OBJECT

public:
  explicit TRVFontSizeCombo(QWidget* Parent = nullptr);
};

}  // namespace plat
