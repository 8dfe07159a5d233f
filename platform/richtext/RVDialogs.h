#pragma once
// The Russian dialogs of the editing actions that ask before they act.

#include <QDialog>

#include "platform/richtext/RVSearch.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace plat {

// "Вставить таблицу": the number of columns and rows.
class TRVInsertTableDialog : public QDialog {
  Q_OBJECT

public:
  explicit TRVInsertTableDialog(QWidget* Parent = nullptr);
  QSpinBox* Columns;
  QSpinBox* Rows;
};

// "Найти" and, with a replacement field, "Заменить": the text, direction, case and
// whole words.
class TRVFindDialog : public QDialog {
  Q_OBJECT

public:
  TRVFindDialog(bool WithReplace, QWidget* Parent = nullptr);

  std::u16string Text() const;
  std::u16string ReplaceText() const;
  TRVSearchOptions Options() const;

  QLineEdit* FindEdit;
  QLineEdit* ReplaceEdit = nullptr;
  QRadioButton* Down;
  QRadioButton* Up;
  QCheckBox* MatchCase;
  QCheckBox* WholeWord;
};

}  // namespace plat
