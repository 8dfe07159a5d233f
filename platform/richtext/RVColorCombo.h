#pragma once
// TRVColorCombo: a colour box with the automatic colour (its caption settable), "Нет"
// where no colour is allowed, and the standard colours. OnColorChange follows the
// user's choice.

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
  // Shows Color; one that is not in the list is added to it.
  void SetColor(TColor Color);

  std::function<void()> OnColorChange;

private:
  TColor FAutoColor;
};

// The font-size box: any integer typed is taken (the style sheet keeps it).
class TRVFontSizeCombo : public QComboBox {
  Q_OBJECT

public:
  explicit TRVFontSizeCombo(QWidget* Parent = nullptr);
};

}  // namespace plat
