#pragma once
// TSetupForm: "Настройка", the modal settings dialog. The program options and the look
// of the composed recipe view (background and the eight element styles), edited on a
// sample recipe in a sheet of the dialog's own; the settings object changes only when
// "Сохранить" is pressed.

#include <QDialog>

#include "platform/richtext/RVStyle.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace plat {
class TRichView;
class TRVColorCombo;
class TRVFontDialog;
}  // namespace plat

namespace larderix {

class TConfig;

class TSetupForm : public QDialog {
  Q_OBJECT

public:
  TSetupForm(TConfig& Settings, QWidget* Parent = nullptr);

  // The sample view's handler: a left click on an item selects its element.
  void RichViewRVMouseDown(Qt::MouseButton Button, int ItemNo);
  void ElementComboBoxChange();
  void btnFontClick();
  void btnParaClick();

  QTabWidget* Pages;
  QWidget* pgMain;
  QWidget* pgEditor;
  QCheckBox* cbSingleInstance;
  QCheckBox* cbOpenLast;
  QComboBox* ElementComboBox;
  QPushButton* btnFont;
  plat::TRVColorCombo* FontColorCombo;
  QPushButton* btnPara;
  plat::TRVColorCombo* BackColorCombo;
  plat::TRVStyle RVS;
  plat::TRichView* RichView;
  plat::TRVFontDialog* FontDialog;
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void BuildSample();
  void FontColorComboColorChange();
  void BackColorComboColorChange();
  void ButtonSaveClick();
  void LoadFromConfig();
  void StoreToConfig();
  void RefreshPreview();
  int CurrentElement() const;
  bool BelowTheSample(int ViewportY) const;

  TConfig& FSettings;
};

}  // namespace larderix
