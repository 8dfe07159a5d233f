#pragma once
// TToolbarLayout: what the customizer can change, captured at one moment: the window's
// toolbar placement and visibility (saveState), each toolbar's items in order, its
// display mode (toolbars of our class only) and the shortcut of every command.

#include <optional>

#include <QAction>
#include <QByteArray>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QToolBar>

#include "platform/toolbar/SpTBXToolbar.h"

namespace plat {

struct TToolbarLayoutEntry {
  enum TKind { Command, Separator, BlankSeparator };
  TKind Kind = Command;
  QPointer<QAction> Item;  // the command; unused for separators, which are made anew
};

struct TToolbarContents {
  QPointer<QToolBar> Toolbar;
  QList<TToolbarLayoutEntry> Entries;
  std::optional<TSpTBXToolbarDisplayMode> DisplayMode;
};

struct TToolbarLayout {
  QByteArray WindowState;
  QList<TToolbarContents> Toolbars;
  QMap<QAction*, QKeySequence> Shortcuts;
};

// The entry that stands for Item.
TToolbarLayoutEntry LayoutEntryOf(QAction* Item);

}  // namespace plat
