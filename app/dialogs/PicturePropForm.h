#pragma once
// TPicturePropForm: "Свойства картинки", the size, text flow, vertical position and
// spacing of the picture at an editor's caret, written back as one undo step. Made
// once and filled anew by every SetPictureProperties; it keeps only a guarded pointer
// to the editor, which may close before the dialog's next use.

#include <cstdint>

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace plat {
class TCustomRichViewEdit;
}

namespace larderix {

class TPicturePropForm : public QDialog {
  Q_OBJECT

public:
  explicit TPicturePropForm(QWidget* Parent = nullptr);

  // Fills the dialog from the picture or hyperlink picture at Editor's caret; false,
  // with nothing changed, when the caret is on another item.
  bool SetPictureProperties(plat::TCustomRichViewEdit& Editor);
  // Writes the dialog's values into the picture at Editor's caret as one undo step.
  void GetPictureProperties(plat::TCustomRichViewEdit& Editor);

  QTabWidget* Pages;
  QSpinBox* WidthEdit;
  QSpinBox* HeightEdit;
  QSpinBox* ScaleWidthEdit;
  QSpinBox* ScaleHeightEdit;
  QCheckBox* cbProportion;
  QLabel* OrigWidthLabel;
  QLabel* OrigHeightLabel;
  QPushButton* ResetSizesButton;
  QRadioButton* AlignInlineButton;
  QRadioButton* AlignLeftButton;
  QRadioButton* AlignRightButton;
  QRadioButton* VAlignTopButton;
  QRadioButton* VAlignCenterButton;
  QRadioButton* VAlignBottomButton;
  QSpinBox* SpacingEdit;
  QPushButton* OkButton;
  QPushButton* ApplyButton;
  QPushButton* CancelButton;

  QPointer<plat::TCustomRichViewEdit> _rve;
  std::uint8_t _Align = 0;
  std::uint8_t _VAlign = 0;
  int OrigWidth = 0;
  int OrigHeight = 0;
  double koeffW = 100;
  double koeffH = 100;
  bool DisableAutoCalc = false;

private:
  // One dimension's size and scale edits, own size and scale factor.
  struct TSide {
    QSpinBox* Size;
    QSpinBox* Scale;
    int Orig;
    double& Koeff;
  };
  TSide WidthSide();
  TSide HeightSide();
  // A typed size sets its scale and, with proportions kept, the other dimension.
  void SizeEditChange(const TSide& Changed, const TSide& Other);
  // A typed scale sets its size and, with proportions kept, the other dimension.
  void ScaleEditChange(const TSide& Changed, const TSide& Other);
  void WidthEditChange();
  void HeightEditChange();
  void ScaleWidthEditChange();
  void ScaleHeightEditChange();
  void ResetSizesButtonClick();
  void AlignButtonClick(int Tag);
  void VAlignButtonClick(int Tag);
  void ApplyButtonClick();
  // Checks the vertical button of Tag, or none for -1.
  void CheckVAlignButton(int Tag);

  QButtonGroup* FAlignButtons;
  QButtonGroup* FVAlignButtons;
};

}  // namespace larderix
