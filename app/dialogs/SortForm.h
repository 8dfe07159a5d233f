#pragma once
// TSortForm: the sort command's choices, read by the book window: which nodes
// (ComboBox1: 0 every section, 1 the current section's children, 2 the current section
// with its sub-sections) and in which order (RadioButton1 by name then rating, checked
// at first; RadioButton2 by rating then name).

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace larderix {

class TSortForm : public QDialog {
  Q_OBJECT

public:
  explicit TSortForm(QWidget* Parent = nullptr);

  QComboBox* ComboBox1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QPushButton* OkButton;
  QPushButton* CancelButton;
};

}  // namespace larderix
