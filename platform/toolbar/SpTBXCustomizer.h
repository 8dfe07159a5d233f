#pragma once
// TSpTBXCustomizer: lets the user rearrange the toolbars of a main window. It knows the
// customizable toolbars (every QToolBar of the window), the items on no toolbar, every
// command with its shortcut, and the layout captured before the first load, to which
// Reset returns. Save and Load keep the layout in a settings store under one key:
// saveState's placement, the skin, each toolbar's items in order, its display mode,
// every shortcut that differs from the captured one, and the caller's extra options.
// The layout is captured at the first Load, Reset, Save or Show, whichever comes first:
// the program loads once its toolbars are built, before the user changes anything.
// Show opens the dialog that OnGetCustomizeForm makes; while it is open, toolbar
// buttons are dragged instead of pressed and toolbars take dropped items.

#include <functional>
#include <memory>
#include <optional>

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QToolBar>

#include "platform/toolbar/SpTBXCustomCustomizeForm.h"
#include "platform/toolbar/ToolbarLayout.h"
#include "platform/toolbar/ToolbarLayoutStore.h"

namespace plat {

class TCustomizeMode;

// The size of the images the customizer's lists draw.
struct TTBImageList {
  int Width = 16;
  int Height = 16;
};

class TSpTBXCustomizer : public QObject {
  Q_OBJECT

public:
  explicit TSpTBXCustomizer(QMainWindow& MainWindow);
  ~TSpTBXCustomizer() override;

  QMainWindow& MainWindow() const { return FMainWindow; }
  QList<QToolBar*> Toolbars() const;
  // The items on no toolbar: commands and separators.
  QList<QAction*> Items() const;
  void AddItem(QAction* Item);
  // Every command (no separators) of the toolbars, first to last, then of Items.
  QList<QAction*> Commands() const;

  // A new separator of the kind asked for, owned by the customizer and added to Items.
  QAction* NewSeparator(bool Blank);
  // Puts Item on Toolbar before Before (at the end when Before is null), taking it off
  // every other place it had.
  void MoveItemToToolbar(QAction* Item, QToolBar* Toolbar, QAction* Before);
  // Takes Item off its toolbars and appends it to Items.
  void MoveItemToItems(QAction* Item);
  void SetItemShortcut(QAction* Item, const QKeySequence& Key);

  // Back to the layout captured before the first load (or now, when none was).
  void Reset();
  void Save(QSettings& Store, const QString& Key);
  // Items of unknown names and values out of range are passed over; what is missing
  // keeps its present state.
  void Load(QSettings& Store, const QString& Key);

  // Opens the dialog (once); it is deleted when closed.
  void Show();
  TSpTBXCustomCustomizeForm* Form() const { return FForm; }
  bool IsCustomizing() const { return FCustomizeMode != nullptr; }

  bool BlankSeparators = false;
  std::optional<TTBImageList> Images;
  // Set when the program offers an icon size per toolbar: 0 large, 1 small images.
  std::function<void(QToolBar* Toolbar, int IconSize)> OnIconOptionsChange;
  std::function<void(TCustomizerExtraOptions& ExtraOptions)> OnSave;
  std::function<void(const TCustomizerExtraOptions& ExtraOptions)> OnLoad;
  std::function<TSpTBXCustomCustomizeForm*(TSpTBXCustomizer& Customizer)> OnGetCustomizeForm;

private:
  TToolbarLayout CaptureLayout() const;
  void ApplyLayout(const TToolbarLayout& Layout);
  void CaptureDefaultsOnce();
  QAction* FindCommand(const QString& Name) const;
  void RemoveFromToolbars(QAction* Item);

  QMainWindow& FMainWindow;
  QList<QPointer<QAction>> FItems;
  std::optional<TToolbarLayout> FDefaults;
  QPointer<TSpTBXCustomCustomizeForm> FForm;
  std::unique_ptr<TCustomizeMode> FCustomizeMode;
};

}  // namespace plat
