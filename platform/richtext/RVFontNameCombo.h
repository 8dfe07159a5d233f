#pragma once
// TRVFontNameCombo: the font-name box, listing the installed font families. It shows
// any name it is given as it stands, one not installed here too, so that reading the
// box back never changes a style's font by itself; a typed name is taken without
// being added to the list.

#include <string>

#include <QFontComboBox>

namespace plat {

class TRVFontNameCombo : public QFontComboBox {
  Q_OBJECT

public:
  explicit TRVFontNameCombo(QWidget* Parent = nullptr);

  std::u16string FontName() const { return currentText().toStdU16String(); }
  void SetFontName(const std::u16string& Name);
};

}  // namespace plat
