/*
 * Lets the user edit a paragraph's alignment, indents and spacing in a modal dialog. EditParaInfo
 * runs the whole exchange: ParaToDialog fills the controls, exec waits for the user, and
 * DialogToPara writes the values back only after OK. The two copying functions must cover the same
 * fields, or an edit would be lost or a control would start with a wrong value.
 */
#include "app/dialogs/ParaFormatDlg.h"

#include <climits>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace larderix {
namespace {

// Any integer: indents may be wide and the first-line indent negative.
QSpinBox* UnlimitedSpin(QWidget* Parent) {
  // A new QSpinBox holds 0 to 99 and setValue clamps to its range, so without this an indent of
  // -20 would become 0 and a line spacing of 150 would become 99.
  auto* box = new QSpinBox(Parent);
  box->setRange(INT_MIN, INT_MAX);
  return box;
}

}  // namespace

TParaFormatDlg::TParaFormatDlg(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Абзац"));
  Alignment = new QComboBox(this);
  // The entries must follow the order of TRVAlignment, as the index is cast to and from it.
  Alignment->addItems({QStringLiteral("по левому краю"), QStringLiteral("по правому краю"),
                       QStringLiteral("по центру"), QStringLiteral("по ширине")});
  LeftIndent = UnlimitedSpin(this);
  RightIndent = UnlimitedSpin(this);
  FirstIndent = UnlimitedSpin(this);
  SpaceBefore = UnlimitedSpin(this);
  SpaceAfter = UnlimitedSpin(this);
  LineSpacing = UnlimitedSpin(this);

  auto* indents = new QGroupBox(QStringLiteral("Отступ"), this);
  auto* indentRows = new QFormLayout(indents);
  indentRows->addRow(QStringLiteral("слева:"), LeftIndent);
  indentRows->addRow(QStringLiteral("справа:"), RightIndent);
  indentRows->addRow(QStringLiteral("первая строка:"), FirstIndent);

  auto* spacing = new QGroupBox(QStringLiteral("Интервал"), this);
  auto* spacingRows = new QFormLayout(spacing);
  spacingRows->addRow(QStringLiteral("перед:"), SpaceBefore);
  spacingRows->addRow(QStringLiteral("после:"), SpaceAfter);
  auto* lineSpacing = new QHBoxLayout;
  lineSpacing->addWidget(LineSpacing);
  lineSpacing->addWidget(new QLabel(QStringLiteral("%"), this));
  spacingRows->addRow(QStringLiteral("междустрочный:"), lineSpacing);

  OkBtn = new QPushButton(QStringLiteral("ОК"), this);
  // Enter then presses OK.
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
  // accept and reject end exec, and its result tells EditParaInfo whether to keep the values.
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* alignmentRow = new QFormLayout;
  alignmentRow->addRow(QStringLiteral("Выравнивание:"), Alignment);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(alignmentRow);
  layout->addWidget(indents);
  layout->addWidget(spacing);
  layout->addLayout(buttons);
}

void ParaToDialog(TParaFormatDlg& Dialog, const plat::TParaInfo& Para) {
  Dialog.LeftIndent->setValue(Para.LeftIndent);
  Dialog.RightIndent->setValue(Para.RightIndent);
  Dialog.FirstIndent->setValue(Para.FirstIndent);
  Dialog.Alignment->setCurrentIndex(static_cast<int>(Para.Alignment));
  Dialog.SpaceBefore->setValue(Para.SpaceBefore);
  Dialog.SpaceAfter->setValue(Para.SpaceAfter);
  Dialog.LineSpacing->setValue(Para.LineSpacing);
}

// Overwrites just the fields the dialog shows; anything else in Para stays as it was.
void DialogToPara(const TParaFormatDlg& Dialog, plat::TParaInfo& Para) {
  Para.LeftIndent = Dialog.LeftIndent->value();
  Para.RightIndent = Dialog.RightIndent->value();
  Para.FirstIndent = Dialog.FirstIndent->value();
  Para.Alignment = static_cast<plat::TRVAlignment>(Dialog.Alignment->currentIndex());
  Para.SpaceBefore = Dialog.SpaceBefore->value();
  Para.SpaceAfter = Dialog.SpaceAfter->value();
  Para.LineSpacing = Dialog.LineSpacing->value();
}

// Returns true when the user pressed OK, even if no value differs. On Cancel, Para is untouched,
// since the controls hold their own copies.
bool EditParaInfo(plat::TParaInfo& Para, QWidget* Parent) {
  TParaFormatDlg dialog(Parent);
  ParaToDialog(dialog, Para);
  if (dialog.exec() != QDialog::Accepted) return false;
  DialogToPara(dialog, Para);
  return true;
}

}  // namespace larderix
