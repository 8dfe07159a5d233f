#pragma once
// TConvertImagesForm: "Сжатие картинок", which asks whether the uncompressed pictures
// of the current recipe (rgScope 0, chosen at first) or of every recipe (1) become
// JPEG, after a bold warning to back the book up first.

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;

namespace larderix {

class TConvertImagesForm : public QDialog {
  Q_OBJECT

public:
  explicit TConvertImagesForm(QWidget* Parent = nullptr);

  // The chosen scope: 0 the current recipe, 1 every recipe.
  int ScopeIndex() const;

  QLabel* WarningLabel;
  QLabel* InfoLabel;
  QGroupBox* rgScope;
  QButtonGroup* ScopeButtons;
  QPushButton* OkButton;
  QPushButton* CancelButton;
};

}  // namespace larderix
