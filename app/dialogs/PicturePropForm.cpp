/*
 * Moves a picture's size, text flow, vertical position and spacing between an editor and the
 * widgets of a two-page dialog. SetPictureProperties loads the widgets and remembers the editor;
 * GetPictureProperties writes them back to the picture at the caret, and the Apply button calls it
 * on the remembered editor. OK merely accepts, so values reach a picture only through a
 * GetPictureProperties call. Between the two, typed sizes and percentages recompute one another
 * through a pair of TSide views, one per dimension. DisableAutoCalc is the guard they share:
 * setValue raises valueChanged, so code that fills several boxes raises the flag first.
 */
#include "app/dialogs/PicturePropForm.h"

#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/richtext/RichViewEdit.h"

namespace larderix {
namespace {

using plat::TRVVAlign;

// Serves pixels and percentages alike. setValue clamps to the range, so a computed result above it
// shows as this limit.
constexpr int MaxSize = 10000000;
constexpr int MaxSpacing = 1000;

// The system's rounding: halves to the even neighbour.
int RoundHalfEven(double Value) { return static_cast<int>(std::nearbyint(Value)); }

// Parent owns the box. The range starts at 0, so a negative size, scale or spacing cannot be
// entered.
QSpinBox* Spin(int Maximum, QWidget* Parent) {
  auto* box = new QSpinBox(Parent);
  box->setRange(0, Maximum);
  box->setSingleStep(1);
  return box;
}

// Flow and vertical position as the item's alignment, and back.
TRVVAlign ItemAlignment(int Align, int VAlign) {
  // Side flow is tested first and the vertical choice is then dropped, since one enum value holds
  // both: Align 1 with VAlign 0 gives rvvaLeft, while Align 0 with VAlign 0 gives rvvaAbsTop.
  if (Align == 1) return TRVVAlign::rvvaLeft;
  if (Align == 2) return TRVVAlign::rvvaRight;
  if (VAlign == 0) return TRVVAlign::rvvaAbsTop;
  if (VAlign == 1) return TRVVAlign::rvvaAbsMiddle;
  return TRVVAlign::rvvaBaseline;
}

// Whatever is not a side alignment counts as inline, 0, so rvvaAbsMiddle and rvvaBaseline both end
// there.
int FlowOf(TRVVAlign Alignment) {
  if (Alignment == TRVVAlign::rvvaLeft) return 1;
  if (Alignment == TRVVAlign::rvvaRight) return 2;
  return 0;
}

// -1: no vertical button matches.
int VerticalOf(TRVVAlign Alignment) {
  // The numbers are the button ids that the constructor hands out. A side alignment such as
  // rvvaLeft carries no vertical position and falls to -1.
  switch (Alignment) {
    case TRVVAlign::rvvaAbsTop: return 0;
    case TRVVAlign::rvvaAbsMiddle: return 1;
    case TRVVAlign::rvvaBaseline: return 2;
    default: return -1;
  }
}

bool IsPicture(int ItemStyle) { return ItemStyle == plat::rvsPicture || ItemStyle == plat::rvsHotPicture; }

}  // namespace

TPicturePropForm::TPicturePropForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Свойства картинки"));
  Pages = new QTabWidget(this);
  auto* sizePage = new QWidget;
  auto* placePage = new QWidget;
  Pages->addTab(sizePage, QStringLiteral("Размер"));
  Pages->addTab(placePage, QStringLiteral("Расположение"));

  WidthEdit = Spin(MaxSize, sizePage);
  HeightEdit = Spin(MaxSize, sizePage);
  ScaleWidthEdit = Spin(MaxSize, sizePage);
  ScaleHeightEdit = Spin(MaxSize, sizePage);
  cbProportion = new QCheckBox(QStringLiteral("Сохранять пропорции"), sizePage);
  OrigWidthLabel = new QLabel(sizePage);
  OrigHeightLabel = new QLabel(sizePage);
  ResetSizesButton = new QPushButton(QStringLiteral("Сброс"), sizePage);

  auto* sizeGroup = new QGroupBox(QStringLiteral("Размер"), sizePage);
  auto* sizeRows = new QFormLayout(sizeGroup);
  sizeRows->addRow(QStringLiteral("Ширина:"), WidthEdit);
  sizeRows->addRow(QStringLiteral("Высота:"), HeightEdit);
  auto* scaleGroup = new QGroupBox(QStringLiteral("Масштаб"), sizePage);
  auto* scaleRows = new QGridLayout(scaleGroup);
  scaleRows->addWidget(ScaleWidthEdit, 0, 0);
  scaleRows->addWidget(new QLabel(QStringLiteral("%"), scaleGroup), 0, 1);
  scaleRows->addWidget(ScaleHeightEdit, 1, 0);
  scaleRows->addWidget(new QLabel(QStringLiteral("%"), scaleGroup), 1, 1);
  auto* origGroup = new QGroupBox(QStringLiteral("Исходный размер"), sizePage);
  auto* origRows = new QVBoxLayout(origGroup);
  origRows->addWidget(OrigWidthLabel);
  origRows->addWidget(OrigHeightLabel);
  auto* sizeLayout = new QVBoxLayout(sizePage);
  auto* groups = new QHBoxLayout;
  groups->addWidget(sizeGroup);
  groups->addWidget(scaleGroup);
  groups->addWidget(origGroup);
  sizeLayout->addLayout(groups);
  sizeLayout->addWidget(cbProportion);
  sizeLayout->addWidget(ResetSizesButton, 0, Qt::AlignLeft);

  auto* flowGroup = new QGroupBox(QStringLiteral("Обтекание"), placePage);
  AlignInlineButton = new QRadioButton(QStringLiteral("В тексте"), flowGroup);
  AlignLeftButton = new QRadioButton(QStringLiteral("Выравнивание по левому краю (обтекание справа)"), flowGroup);
  AlignRightButton = new QRadioButton(QStringLiteral("Выравнивание по правому краю  (обтекание слева)"), flowGroup);
  auto* vertGroup = new QGroupBox(QStringLiteral("Вертикальное выравнивание"), placePage);
  VAlignTopButton = new QRadioButton(QStringLiteral("По верхнему краю"), vertGroup);
  VAlignCenterButton = new QRadioButton(QStringLiteral("По центру"), vertGroup);
  VAlignBottomButton = new QRadioButton(QStringLiteral("По нижнему краю"), vertGroup);
  FAlignButtons = new QButtonGroup(this);
  FVAlignButtons = new QButtonGroup(this);
  auto* flowRows = new QVBoxLayout(flowGroup);
  auto* vertRows = new QVBoxLayout(vertGroup);
  // The ids follow the order of the list: 0 inline, 1 left, 2 right. ItemAlignment and FlowOf use
  // the same numbers, so reordering the buttons means changing those too.
  int tag = 0;
  for (QRadioButton* button : {AlignInlineButton, AlignLeftButton, AlignRightButton}) {
    FAlignButtons->addButton(button, tag++);
    flowRows->addWidget(button);
  }
  // Numbering restarts for the second group: 0 top, 1 centre, 2 bottom, as in VerticalOf.
  tag = 0;
  for (QRadioButton* button : {VAlignTopButton, VAlignCenterButton, VAlignBottomButton}) {
    FVAlignButtons->addButton(button, tag++);
    vertRows->addWidget(button);
  }
  SpacingEdit = Spin(MaxSpacing, placePage);
  auto* spacingRow = new QHBoxLayout;
  spacingRow->addWidget(new QLabel(QStringLiteral("Расстояние от текста:"), placePage));
  spacingRow->addWidget(SpacingEdit);
  spacingRow->addWidget(new QLabel(QStringLiteral("пикс."), placePage));
  spacingRow->addStretch();
  auto* placeLayout = new QVBoxLayout(placePage);
  placeLayout->addWidget(flowGroup);
  placeLayout->addWidget(vertGroup);
  placeLayout->addLayout(spacingRow);

  OkButton = new QPushButton(QStringLiteral("ОК"), this);
  OkButton->setDefault(true);
  ApplyButton = new QPushButton(QStringLiteral("Применить"), this);
  CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(ApplyButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Pages);
  layout->addLayout(buttons);

  // valueChanged comes for setValue calls as well as for typing, which is why the handlers test
  // DisableAutoCalc.
  connect(WidthEdit, &QSpinBox::valueChanged, this, [this] { WidthEditChange(); });
  connect(HeightEdit, &QSpinBox::valueChanged, this, [this] { HeightEditChange(); });
  connect(ScaleWidthEdit, &QSpinBox::valueChanged, this, [this] { ScaleWidthEditChange(); });
  connect(ScaleHeightEdit, &QSpinBox::valueChanged, this, [this] { ScaleHeightEditChange(); });
  connect(ResetSizesButton, &QPushButton::clicked, this, [this] { ResetSizesButtonClick(); });
  // An exclusive group reports two toggles per change, the button released and the button checked;
  // only the second carries the new choice. Buttons checked from code report here too, which keeps
  // _Align and _VAlign in step with them.
  connect(FAlignButtons, &QButtonGroup::idToggled, this, [this](int Tag, bool Checked) {
    if (Checked) AlignButtonClick(Tag);
  });
  connect(FVAlignButtons, &QButtonGroup::idToggled, this, [this](int Tag, bool Checked) {
    if (Checked) VAlignButtonClick(Tag);
  });
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TPicturePropForm::SetPictureProperties(plat::TCustomRichViewEdit& Editor) {
  plat::TCustomRichViewEdit& editor = *Editor.GetTopLevelEditor();
  _rve = &editor;
  if (!IsPicture(editor.GetCurrentItemStyle())) return false;
  const plat::TRVPictureInfo info = editor.GetCurrentPictureInfo();
  if (!info.Graphic) return false;
  // Raised before the first setValue: OrigWidth and OrigHeight still belong to the picture shown
  // before, and a recalculation now would scale by them.
  DisableAutoCalc = true;
  const int shownWidth = editor.GetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepImageWidth);
  const int shownHeight = editor.GetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepImageHeight);
  // A zero in either property means that no size was set, and then both boxes take the graphic's
  // own dimensions.
  const bool resized = shownWidth != 0 && shownHeight != 0;
  WidthEdit->setValue(resized ? shownWidth : info.Graphic->Width());
  HeightEdit->setValue(resized ? shownHeight : info.Graphic->Height());
  OrigWidth = info.Graphic->Width();
  OrigHeight = info.Graphic->Height();
  OrigWidthLabel->setText(QString::number(OrigWidth));
  OrigHeightLabel->setText(QString::number(OrigHeight));
  // A picture without an own size has no scale; it shows as 100 %.
  koeffW = OrigWidth != 0 ? WidthEdit->value() * 100.0 / OrigWidth : 100;
  // A height of 150 over an own height of 200 gives 75.
  koeffH = OrigHeight != 0 ? HeightEdit->value() * 100.0 / OrigHeight : 100;
  ScaleWidthEdit->setValue(RoundHalfEven(koeffW));
  ScaleHeightEdit->setValue(RoundHalfEven(koeffH));
  // Compares the rounded percentages, so 33.3 and 33.4 both read 33 and still count as
  // proportional.
  cbProportion->setChecked(ScaleWidthEdit->value() == ScaleHeightEdit->value());
  CheckVAlignButton(VerticalOf(info.VAlign));
  FAlignButtons->button(FlowOf(info.VAlign))->setChecked(true);
  // Called directly because setChecked on a button that is already checked raises no toggle;
  // _Align and the enabled state of the vertical buttons are thus set for each picture.
  AlignButtonClick(FlowOf(info.VAlign));
  // The sheet measures spacing in pixels, as the dialog shows it.
  SpacingEdit->setValue(editor.GetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepSpacing));
  DisableAutoCalc = false;
  return true;
}

void TPicturePropForm::CheckVAlignButton(int Tag) {
  if (Tag >= 0) {
    FVAlignButtons->button(Tag)->setChecked(true);
    return;
  }
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while all
  // are cleared. The toggles this raises carry false and are ignored by the handler.
  FVAlignButtons->setExclusive(false);
  for (QAbstractButton* button : FVAlignButtons->buttons()) button->setChecked(false);
  FVAlignButtons->setExclusive(true);
}

void TPicturePropForm::GetPictureProperties(plat::TCustomRichViewEdit& Editor) {
  plat::TCustomRichViewEdit& editor = *Editor.GetTopLevelEditor();
  editor.BeginUndoGroup(plat::TRVUndoType::rvutModifyItem);
  // The changes up to SetUndoGroupMode(false) join the one group. The closing call stands outside
  // the picture check, so the mode also ends when the caret is on another item.
  editor.SetUndoGroupMode(true);
  if (IsPicture(editor.GetCurrentItemStyle())) {
    editor.SetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepImageWidth, WidthEdit->value());
    editor.SetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepImageHeight, HeightEdit->value());
    // The whole record is read and only VAlign replaced, so the picture's other properties go back
    // as they came.
    plat::TRVPictureInfo info = editor.GetCurrentPictureInfo();
    info.VAlign = ItemAlignment(_Align, _VAlign);
    editor.SetCurrentPictureInfo(info);
    editor.SetCurrentItemExtraIntProperty(plat::TRVExtraItemProperty::rvepSpacing, SpacingEdit->value());
    // The editor lays a changed picture out again by itself; Format would rebuild the
    // whole document and drop the undo step and the caret.
  }
  editor.SetUndoGroupMode(false);
}

// Koeff is a reference to koeffW or koeffH, so the handlers change the form's own factor even
// through a const TSide; Orig is a copy taken at the call.
TPicturePropForm::TSide TPicturePropForm::WidthSide() { return {WidthEdit, ScaleWidthEdit, OrigWidth, koeffW}; }
TPicturePropForm::TSide TPicturePropForm::HeightSide() { return {HeightEdit, ScaleHeightEdit, OrigHeight, koeffH}; }

// The four handlers differ only in which dimension was typed and which one follows.
void TPicturePropForm::WidthEditChange() { SizeEditChange(WidthSide(), HeightSide()); }
void TPicturePropForm::HeightEditChange() { SizeEditChange(HeightSide(), WidthSide()); }
void TPicturePropForm::ScaleWidthEditChange() { ScaleEditChange(WidthSide(), HeightSide()); }
void TPicturePropForm::ScaleHeightEditChange() { ScaleEditChange(HeightSide(), WidthSide()); }

// For a picture of 1000 x 2000, a typed width of 333 gives a factor of 33.3: the scale shows 33,
// and with proportions kept the height becomes 666. Working from the factor and not the shown 33
// avoids a height of 660.
void TPicturePropForm::SizeEditChange(const TSide& Changed, const TSide& Other) {
  // An own size of 0 would divide by zero; the typed value then stands and nothing else moves.
  if (DisableAutoCalc || Changed.Orig == 0) return;
  // Without the flag, setting the scale to 33 would run ScaleEditChange and turn the typed 333
  // into 330.
  DisableAutoCalc = true;
  Changed.Koeff = Changed.Size->value() * 100.0 / Changed.Orig;
  Changed.Scale->setValue(RoundHalfEven(Changed.Koeff));
  if (cbProportion->isChecked()) {
    Other.Koeff = Changed.Koeff;
    Other.Scale->setValue(RoundHalfEven(Other.Koeff));
    Other.Size->setValue(RoundHalfEven(Other.Orig / 100.0 * Other.Koeff));
  }
  DisableAutoCalc = false;
}

// Works from the whole percentage in the box: 50 on a 400 x 200 picture gives 200 and, with
// proportions kept, 100. The stored factors are not touched, because SizeEditChange sets both
// before it reads them.
void TPicturePropForm::ScaleEditChange(const TSide& Changed, const TSide& Other) {
  if (DisableAutoCalc) return;
  DisableAutoCalc = true;
  Changed.Size->setValue(RoundHalfEven(Changed.Scale->value() * Changed.Orig / 100.0));
  if (cbProportion->isChecked()) {
    Other.Scale->setValue(Changed.Scale->value());
    Other.Size->setValue(RoundHalfEven(Other.Scale->value() * Other.Orig / 100.0));
  }
  DisableAutoCalc = false;
}

// Restores both dimensions whatever cbProportion says. The flag keeps the width from recomputing
// the height halfway through; the picture itself changes only when the values are written back.
void TPicturePropForm::ResetSizesButtonClick() {
  DisableAutoCalc = true;
  WidthEdit->setValue(OrigWidth);
  HeightEdit->setValue(OrigHeight);
  koeffW = 100;
  koeffH = 100;
  ScaleWidthEdit->setValue(100);
  ScaleHeightEdit->setValue(100);
  DisableAutoCalc = false;
}

// The vertical buttons work only for inline flow, because ItemAlignment ignores them otherwise.
// They are disabled but keep their check, so going back to inline finds the earlier choice.
void TPicturePropForm::AlignButtonClick(int Tag) {
  _Align = static_cast<std::uint8_t>(Tag);
  for (QAbstractButton* button : FVAlignButtons->buttons()) button->setEnabled(Tag == 0);
}

void TPicturePropForm::VAlignButtonClick(int Tag) { _VAlign = static_cast<std::uint8_t>(Tag); }

// The guarded pointer turns null when the editor is destroyed, and Apply then does nothing. The
// dialog stays open after a write.
void TPicturePropForm::ApplyButtonClick() {
  if (_rve) GetPictureProperties(*_rve);
}

}  // namespace larderix
