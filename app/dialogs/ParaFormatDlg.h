#pragma once
// TParaFormatDlg: "Абзац", the small dialog of one paragraph style: alignment, the
// three indents and the three spacings. EditParaInfo shows it for one style.

#include <QDialog>

#include "platform/richtext/ParaInfo.h"

class QComboBox;
class QPushButton;
class QSpinBox;

namespace larderix {

class TParaFormatDlg : public QDialog {
  Q_OBJECT

public:
  explicit TParaFormatDlg(QWidget* Parent = nullptr);

  // The item index is the paragraph alignment: left, right, centre, justify.
  QComboBox* Alignment;
  QSpinBox* LeftIndent;
  QSpinBox* RightIndent;
  QSpinBox* FirstIndent;
  QSpinBox* SpaceBefore;
  QSpinBox* SpaceAfter;
  QSpinBox* LineSpacing;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
};

void ParaToDialog(TParaFormatDlg& Dialog, const plat::TParaInfo& Para);
void DialogToPara(const TParaFormatDlg& Dialog, plat::TParaInfo& Para);

// Shows the dialog filled from Para; on OK writes it back into Para and answers true.
bool EditParaInfo(plat::TParaInfo& Para, QWidget* Parent = nullptr);

}  // namespace larderix
