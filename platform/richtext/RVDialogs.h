#pragma once
// The Russian dialogs of the editing actions that ask before they act.

#include <QDialog>

#include "platform/richtext/FontInfo.h"
#include "platform/richtext/ParaInfo.h"
#include "platform/richtext/RVItem.h"
#include "platform/richtext/RVSearch.h"

class QCheckBox;
class QLabel;
class QComboBox;
class QFontComboBox;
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

class TRVColorCombo;

// "Шрифт": face, size, style, colour, super- and subscript of a text style.
class TRVFontDialog : public QDialog {
  Q_OBJECT

public:
  explicit TRVFontDialog(QWidget* Parent = nullptr);
  void SetFont(const TFontInfo& Font);
  // Writes the dialog's values into Font; the rest of it stays.
  void GetFont(TFontInfo& Font) const;

  QFontComboBox* Face;
  QSpinBox* Size;
  QCheckBox* Bold;
  QCheckBox* Italic;
  QCheckBox* Underline;
  QCheckBox* StrikeOut;
  TRVColorCombo* Color;
  QComboBox* Script;
};

// "Абзац": the fields of a paragraph style.
class TRVParaDialog : public QDialog {
  Q_OBJECT

public:
  explicit TRVParaDialog(QWidget* Parent = nullptr);
  void SetPara(const TParaInfo& Para);
  void GetPara(TParaInfo& Para) const;

  QComboBox* Alignment;
  QSpinBox* FirstIndent;
  QSpinBox* LeftIndent;
  QSpinBox* RightIndent;
  QSpinBox* SpaceBefore;
  QSpinBox* SpaceAfter;
  QSpinBox* LineSpacing;
};

// "Список": none, bullets or numbering.
class TRVListDialog : public QDialog {
  Q_OBJECT

public:
  enum TChoice { lcNone, lcBullets, lcNumbering };
  explicit TRVListDialog(QWidget* Parent = nullptr);
  TChoice Choice() const;

  QRadioButton* None;
  QRadioButton* Bullets;
  QRadioButton* Numbering;
};

// "Символ": a character by its code, shown before it is inserted.
class TRVSymbolDialog : public QDialog {
  Q_OBJECT

public:
  explicit TRVSymbolDialog(QWidget* Parent = nullptr);
  std::u16string Symbol() const;

  QSpinBox* Code;
  QLabel* Preview;
};

// "Специальная вставка": the program's own format or plain text.
class TRVPasteSpecialDialog : public QDialog {
  Q_OBJECT

public:
  explicit TRVPasteSpecialDialog(bool HasOwnFormat, QWidget* Parent = nullptr);
  bool AsPlainText() const;

  QRadioButton* OwnFormat;
  QRadioButton* PlainText;
};

// "Свойства таблицы": border, padding, spacing and width.
class TRVTablePropertiesDialog : public QDialog {
  Q_OBJECT

public:
  explicit TRVTablePropertiesDialog(QWidget* Parent = nullptr);

  QSpinBox* Border;
  QSpinBox* Padding;
  QSpinBox* Spacing;
  QSpinBox* Width;
};

// "Свойства линии": a horizontal line's colour and width.
class TRVLinePropertiesDialog : public QDialog {
  Q_OBJECT

public:
  explicit TRVLinePropertiesDialog(QWidget* Parent = nullptr);
  void SetLine(const TRVLineData& Line);
  TRVLineData Line() const;

  TRVColorCombo* Color;
  QSpinBox* Width;
};

}  // namespace plat
