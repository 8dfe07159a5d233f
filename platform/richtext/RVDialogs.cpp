/*
 * Builds small input forms in code from Qt widgets: a constructor creates its fields as children
 * of the dialog, sets their ranges and starting choices, and stacks them above an OK and Cancel
 * pair. The widgets hold all the state. A caller fills them before showing the dialog, through a
 * Set method or the public pointers, and reads them back after it is accepted. No font, paragraph
 * or line of the caller changes until a getter is called, so Cancel has nothing to undo.
 */
#include "platform/richtext/RVDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/richtext/RVColorCombo.h"

namespace plat {
namespace {

// The box is a child of Dialog, which deletes it; the caller only has to place it in a layout.
// Changing the captions leaves the button roles alone, so the two buttons still raise accepted and
// rejected.
QDialogButtonBox* OkCancel(QDialog* Dialog, const QString& OkText) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(OkText);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
  return buttons;
}

// The lower bound of 1 matches TRVTable, whose constructor throws on a zero row or column count.
QSpinBox* Count(QWidget* Parent, int Value) {
  auto* box = new QSpinBox(Parent);
  box->setRange(1, 100);
  box->setValue(Value);
  return box;
}

// A new spin box holds 0, and setRange moves that into the range, so a field with Minimum 1 starts
// at 1. The suffix is display only; value() returns the bare number.
QSpinBox* Pixels(QWidget* Parent, int Minimum, int Maximum, const QString& Suffix = QStringLiteral(" пикс.")) {
  auto* box = new QSpinBox(Parent);
  box->setRange(Minimum, Maximum);
  box->setSuffix(Suffix);
  return box;
}

QCheckBox* Check(QWidget* Parent, const char* Caption) { return new QCheckBox(QString::fromUtf8(Caption), Parent); }

// The form's rows, then OK and Cancel.
void Lay(QDialog* Dialog, QFormLayout* Form) {
  // Constructing the layout with Dialog installs it there, and addLayout then takes ownership of
  // Form, which the constructors create without a parent.
  auto* layout = new QVBoxLayout(Dialog);
  layout->addLayout(Form);
  layout->addWidget(OkCancel(Dialog, QStringLiteral("ОК")));
}

}  // namespace

// There are no accessors here: the caller reads the Columns and Rows spin boxes itself.
TRVInsertTableDialog::TRVInsertTableDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Вставить таблицу"));
  auto* form = new QFormLayout;
  Columns = Count(this, 2);
  Rows = Count(this, 2);
  form->addRow(QStringLiteral("Число столбцов:"), Columns);
  form->addRow(QStringLiteral("Число строк:"), Rows);
  Lay(this, form);
}

TRVFindDialog::TRVFindDialog(bool WithReplace, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(WithReplace ? QStringLiteral("Заменить") : QStringLiteral("Найти"));
  auto* form = new QFormLayout;
  FindEdit = new QLineEdit(this);
  form->addRow(QStringLiteral("Что искать:"), FindEdit);
  // Without replacement the field is never created and ReplaceEdit keeps its null initializer,
  // which ReplaceText tests.
  if (WithReplace) {
    ReplaceEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Заменить на:"), ReplaceEdit);
  }
  auto* direction = new QGroupBox(QStringLiteral("Направление"), this);
  // Radio buttons exclude one another among siblings, so both need the group box as their parent.
  Up = new QRadioButton(QStringLiteral("Вверх"), direction);
  Down = new QRadioButton(QStringLiteral("Вниз"), direction);
  Down->setChecked(true);
  auto* directionLayout = new QVBoxLayout(direction);
  directionLayout->addWidget(Up);
  directionLayout->addWidget(Down);
  MatchCase = new QCheckBox(QStringLiteral("С учётом регистра"), this);
  WholeWord = new QCheckBox(QStringLiteral("Только слово целиком"), this);
  // Lay is not used because the direction group and the two check boxes stand between the form and
  // the buttons.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(direction);
  layout->addWidget(MatchCase);
  layout->addWidget(WholeWord);
  layout->addWidget(OkCancel(this, WithReplace ? QStringLiteral("Заменить") : QStringLiteral("Найти далее")));
}

TRVFontDialog::TRVFontDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Шрифт"));
  Face = new QFontComboBox(this);
  Size = Pixels(this, MinShownFontSize, MaxShownFontSize, QStringLiteral(" пт"));
  Bold = Check(this, "Полужирный");
  Italic = Check(this, "Курсив");
  Underline = Check(this, "Подчёркнутый");
  StrikeOut = Check(this, "Зачёркнутый");
  Color = new TRVColorCombo(clBlack, false, this);
  Script = new QComboBox(this);
  // SetFont and GetFont cast between this index and TRVSubSuperScriptType, so the captions must
  // stay in the order of the enum's values.
  Script->addItems({QStringLiteral("Обычный"), QStringLiteral("Подстрочный"), QStringLiteral("Надстрочный")});
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Шрифт:"), Face);
  form->addRow(QStringLiteral("Размер:"), Size);
  form->addRow(QStringLiteral("Начертание:"), Bold);
  // The empty label keeps this box in the field column, under the caption of the row above.
  form->addRow(QString(), Italic);
  form->addRow(QString(), Underline);
  form->addRow(QString(), StrikeOut);
  form->addRow(QStringLiteral("Цвет:"), Color);
  form->addRow(QStringLiteral("Положение:"), Script);
  Lay(this, form);
}

// Takes the size from ShownSize(), while GetFont stores the spin box's number in Size. A size
// outside the spin box's range is clamped by setValue, and GetFont then returns the clamped one.
void TRVFontDialog::SetFont(const TFontInfo& Font) {
  Face->setCurrentFont(QFont(QString::fromStdU16String(Font.FontName)));
  Size->setValue(Font.ShownSize());
  Bold->setChecked(Font.Style & fsBold);
  Italic->setChecked(Font.Style & fsItalic);
  Underline->setChecked(Font.Style & fsUnderline);
  StrikeOut->setChecked(Font.Style & fsStrikeOut);
  Color->SetColor(Font.Color);
  Script->setCurrentIndex(int(Font.SubSuperScriptType));
}

void TRVFontDialog::GetFont(TFontInfo& Font) const {
  Font.FontName = Face->currentFont().family().toStdU16String();
  Font.Size = Size->value();
  // The style is rebuilt from the four boxes rather than merged into the old one: bold and
  // underline checked give fsBold | fsUnderline, whatever Font.Style held before.
  Font.Style = (Bold->isChecked() ? fsBold : 0) | (Italic->isChecked() ? fsItalic : 0) |
               (Underline->isChecked() ? fsUnderline : 0) | (StrikeOut->isChecked() ? fsStrikeOut : 0);
  Font.Color = Color->Color();
  Font.SubSuperScriptType = static_cast<TRVSubSuperScriptType>(Script->currentIndex());
}

TRVParaDialog::TRVParaDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Абзац"));
  Alignment = new QComboBox(this);
  // The index is cast to and from TRVAlignment, so a new alignment needs its caption at the
  // position of its enum value.
  Alignment->addItems({QStringLiteral("По левому краю"), QStringLiteral("По правому краю"), QStringLiteral("По центру"),
                       QStringLiteral("По ширине")});
  // Indents may be negative, which lets a first line hang out to the left of the rest; the spaces
  // before and after may not.
  FirstIndent = Pixels(this, -10000, 10000);
  LeftIndent = Pixels(this, -10000, 10000);
  RightIndent = Pixels(this, -10000, 10000);
  SpaceBefore = Pixels(this, 0, 10000);
  SpaceAfter = Pixels(this, 0, 10000);
  LineSpacing = Pixels(this, 1, 1000, QStringLiteral(" %"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Выравнивание:"), Alignment);
  form->addRow(QStringLiteral("Первая строка:"), FirstIndent);
  form->addRow(QStringLiteral("Отступ слева:"), LeftIndent);
  form->addRow(QStringLiteral("Отступ справа:"), RightIndent);
  form->addRow(QStringLiteral("Интервал перед:"), SpaceBefore);
  form->addRow(QStringLiteral("Интервал после:"), SpaceAfter);
  form->addRow(QStringLiteral("Междустрочный интервал:"), LineSpacing);
  Lay(this, form);
}

// Values outside a field's range are clamped on the way in: a LeftIndent of 12000 shows as 10000,
// and GetPara then returns 10000.
void TRVParaDialog::SetPara(const TParaInfo& Para) {
  Alignment->setCurrentIndex(int(Para.Alignment));
  FirstIndent->setValue(Para.FirstIndent);
  LeftIndent->setValue(Para.LeftIndent);
  RightIndent->setValue(Para.RightIndent);
  SpaceBefore->setValue(Para.SpaceBefore);
  SpaceAfter->setValue(Para.SpaceAfter);
  LineSpacing->setValue(Para.LineSpacing);
}

// Overwrites only the fields shown in the dialog; StyleName and Standard keep what the caller had.
void TRVParaDialog::GetPara(TParaInfo& Para) const {
  Para.Alignment = static_cast<TRVAlignment>(Alignment->currentIndex());
  Para.FirstIndent = FirstIndent->value();
  Para.LeftIndent = LeftIndent->value();
  Para.RightIndent = RightIndent->value();
  Para.SpaceBefore = SpaceBefore->value();
  Para.SpaceAfter = SpaceAfter->value();
  Para.LineSpacing = LineSpacing->value();
}

TRVListDialog::TRVListDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Список"));
  None = new QRadioButton(QStringLiteral("Нет"), this);
  Bullets = new QRadioButton(QStringLiteral("Маркеры"), this);
  Numbering = new QRadioButton(QStringLiteral("Нумерация"), this);
  // One button has to start checked, since Choice reports bullets when neither of the others is.
  Bullets->setChecked(true);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Вид списка:"), None);
  form->addRow(QString(), Bullets);
  form->addRow(QString(), Numbering);
  Lay(this, form);
}

TRVListDialog::TChoice TRVListDialog::Choice() const {
  return None->isChecked() ? lcNone : Numbering->isChecked() ? lcNumbering : lcBullets;
}

TRVSymbolDialog::TRVSymbolDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Символ"));
  Code = new QSpinBox(this);
  // Starts at the space, leaving out the control characters below it, and ends before U+FFFE, so a
  // value always fits one 16-bit unit.
  Code->setRange(0x20, 0xFFFD);
  // Typed digits are read as hexadecimal too, so entering 41 gives U+0041, the letter A.
  Code->setDisplayIntegerBase(16);
  Code->setPrefix(QStringLiteral("U+"));
  Code->setValue(0xB0);
  Preview = new QLabel(this);
  auto show = [this] { Preview->setText(QString(QChar(char16_t(Code->value())))); };
  connect(Code, QOverload<int>::of(&QSpinBox::valueChanged), this, show);
  // The starting value was set before the signal was connected, so the first preview has to be
  // drawn by hand.
  show();
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Код символа:"), Code);
  form->addRow(QStringLiteral("Символ:"), Preview);
  Lay(this, form);
}

// The range includes the surrogates D800 to DFFF, which are halves of a pair and no character
// alone. They give an empty string, so the caller must be ready to insert nothing; 0xB0 gives the
// one-unit degree sign.
std::u16string TRVSymbolDialog::Symbol() const {
  char16_t c = char16_t(Code->value());
  if (QChar::isSurrogate(c)) return {};
  return std::u16string(1, c);
}

TRVPasteSpecialDialog::TRVPasteSpecialDialog(bool HasOwnFormat, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Специальная вставка"));
  OwnFormat = new QRadioButton(QStringLiteral("Текст с оформлением"), this);
  PlainText = new QRadioButton(QStringLiteral("Простой текст"), this);
  // A disabled button must not be the checked one, so without the own format the choice starts on
  // plain text.
  OwnFormat->setEnabled(HasOwnFormat);
  (HasOwnFormat ? OwnFormat : PlainText)->setChecked(true);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Вставить как:"), OwnFormat);
  form->addRow(QString(), PlainText);
  Lay(this, form);
}

bool TRVPasteSpecialDialog::AsPlainText() const { return PlainText->isChecked(); }

TRVTablePropertiesDialog::TRVTablePropertiesDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Свойства таблицы"));
  Border = Pixels(this, 0, 1000);
  Padding = Pixels(this, 0, 1000);
  Spacing = Pixels(this, 0, 1000);
  Width = Pixels(this, 0, 100000);
  // Qt shows this text in place of the number at the minimum, here 0, the value that in BestWidth
  // means as wide as the content needs.
  Width->setSpecialValueText(QStringLiteral("по содержимому"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Толщина рамки:"), Border);
  form->addRow(QStringLiteral("Поля ячеек:"), Padding);
  form->addRow(QStringLiteral("Промежуток между ячейками:"), Spacing);
  form->addRow(QStringLiteral("Ширина:"), Width);
  Lay(this, form);
}

TRVLinePropertiesDialog::TRVLinePropertiesDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Свойства линии"));
  Color = new TRVColorCombo(clNone, false, this);
  Color->SetAutoCaption(QStringLiteral("Цвет текста"));
  // A line is at least one pixel wide: SetLine with a width of 0 shows 1, and Line() returns 1.
  Width = Pixels(this, 1, 1000);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Цвет:"), Color);
  form->addRow(QStringLiteral("Толщина:"), Width);
  Lay(this, form);
}

void TRVLinePropertiesDialog::SetLine(const TRVLineData& Line) {
  Color->SetColor(Line.Color);
  Width->setValue(Line.Width);
}

// The braces fill TRVLineData by position, colour first and width second.
TRVLineData TRVLinePropertiesDialog::Line() const { return {Color->Color(), Width->value()}; }

// Returns the text as typed, untrimmed and possibly empty; OK is not blocked on an empty field.
std::u16string TRVFindDialog::Text() const { return FindEdit->text().toStdU16String(); }

// An empty result means either a dialog without the field or a field left blank, which replaces
// matches with nothing.
std::u16string TRVFindDialog::ReplaceText() const {
  return ReplaceEdit ? ReplaceEdit->text().toStdU16String() : std::u16string();
}

// Up has no flag of its own: searching upwards is the absence of rvsroDown.
TRVSearchOptions TRVFindDialog::Options() const {
  return (Down->isChecked() ? rvsroDown : 0) | (MatchCase->isChecked() ? rvsroMatchCase : 0) |
         (WholeWord->isChecked() ? rvsroWholeWord : 0);
}

}  // namespace plat
