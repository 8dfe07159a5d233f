#pragma once
// TMyCustomizeForm: "Настройка панелей", the program's dialog of the toolbar
// customizer. Three tabs: the toolbars (visibility, display style, icon size, skin),
// the commands on no toolbar (dragged onto toolbars and back, with the separators),
// and the shortcuts of all commands. Ctrl+Tab and Ctrl+Shift+Tab step through the tabs
// without wrapping round: past either end they step back.

#include <optional>

#include <QRect>
#include <QSize>
#include <QStyle>

#include "platform/toolbar/SpTBXCustomCustomizeForm.h"
#include "platform/toolbar/SpTBXCustomizer.h"

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMimeData;
class QPainter;
class QPushButton;
class QTabWidget;

namespace plat {
class TSpTBXItemDragObject;
class TSpTBXListBox;
}  // namespace plat

namespace larderix {

// Where DrawCustomizerItem puts an entry's parts inside its rectangle.
struct TCustomizerItemGeometry {
  QRect Icon;
  QRect Shadow;  // drawn under the icon of a selected entry
  int CaptionLeft;
  int ShortcutLeft;
};

TCustomizerItemGeometry CustomizerItemGeometry(const QRect& Rect, QSize ImageSize);

// Draws entry Index of List when it stands for a toolbar item: its icon at the image
// list's size, its caption and, with WithShortcut, its shortcut.
void DrawCustomizerItem(QPainter& Painter, const QListWidget& List, int Index, const QRect& Rect,
                        const std::optional<plat::TTBImageList>& Images, bool WithShortcut, QStyle::State State);

class TMyCustomizeForm : public plat::TSpTBXCustomCustomizeForm {
  Q_OBJECT

public:
  TMyCustomizeForm(plat::TSpTBXCustomizer& Customizer, bool Embedded = false, QWidget* Parent = nullptr);

  // The drag of the command list's entry Index (the platform's drag calls these).
  plat::TSpTBXItemDragObject* lbCommandsStartDrag(int Index);
  void lbCommandsEndDrag(QWidget* Target);

  QTabWidget* TabControl;
  QListWidget* lbToolbars;
  QCheckBox* checkVisible;
  QLabel* cbTextLabel;
  QComboBox* cbText;
  QLabel* cbIconLabel;
  QComboBox* cbIcon;
  QLabel* cbSkinsLabel;
  QComboBox* cbSkins;
  plat::TSpTBXListBox* lbCommands;
  QLabel* CommandsHint;
  plat::TSpTBXListBox* lbShortcuts;
  QKeySequenceEdit* HotKey1;
  QPushButton* ChangeShortcut;
  QWidget* ClosePanel;
  QPushButton* CloseButton;
  QPushButton* ResetButton;

protected:
  void FillCommandLists(const plat::TCustomizerList& Toolbars, const plat::TCustomizerList& Items,
                        const plat::TCustomizerList& Shortcuts) override;
  void SkinChanged() override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QWidget* MakeToolbarsTab();
  QWidget* MakeCommandsTab();
  QWidget* MakeShortcutsTab();
  QWidget* MakeClosePanel();
  // True when the key was Ctrl+Tab or Ctrl+Shift+Tab, which it handled.
  bool FormKeyDown(const QKeyEvent& Key);
  void CloseButtonClick();
  void ResetButtonClick();
  void lbToolbarsClick();
  void lbToolbarsClickCheck(QListWidgetItem* Item);
  void checkVisibleClick(bool Checked);
  void cbTextClick(int Index);
  void cbIconClick(int Index);
  void cbSkinsClick(int Index);
  bool lbCommandsDragOver(const QMimeData& Data) const;
  void lbCommandsDragDrop(const QMimeData& Data);
  void lbCommandsDrawItem(QPainter& Painter, int Index, const QRect& Rect, QStyle::State State);
  void lbShortcutsClick();
  void lbShortcutsDrawItem(QPainter& Painter, int Index, const QRect& Rect, QStyle::State State);
  void ChangeShortcutClick();

  QToolBar* SelectedToolbar() const;
  // The command list's first entry after the separators.
  int FirstCommandEntry() const;
  // The first separator of the kind on no toolbar, made when there is none.
  QAction* FirstSeparator(bool Blank);

  bool FFilling = false;
  QAction* FDragged = nullptr;
  int FDraggedEntry = -1;
};

}  // namespace larderix
