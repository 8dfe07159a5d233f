#pragma once
// TSearchForm: "Поиск рецептов", made once and reused: the text, how its words are
// taken, and the parts of a recipe to look in. The text field has the focus whenever
// the dialog is activated.

#include <cstdint>
#include <string>

#include <QDialog>

#include "app/bookwindow/RecipeSearch.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace larderix {

class TSearchForm : public QDialog {
  Q_OBJECT

public:
  explicit TSearchForm(QWidget* Parent = nullptr);

  // The text as typed.
  std::u16string GetSearchText() const;
  // ssEverywhere while "Везде" is checked, else the bits of the checked parts.
  std::uint16_t GetSearchScope() const;
  TSearchType GetSearchType() const;

  QLineEdit* SearchTextEdit;
  QComboBox* SearchTypeCombo;
  QCheckBox* CheckBox1;  // "Везде"
  QCheckBox* CheckBox2;  // the name
  QCheckBox* CheckBox3;  // "Descr"
  QCheckBox* CheckBox4;  // "Struct"
  QCheckBox* CheckBox5;  // "Cook"
  QCheckBox* CheckBox6;  // "Comment"
  QPushButton* StartButton;
  QPushButton* CloseButton;

protected:
  bool event(QEvent* Event) override;
};

}  // namespace larderix
