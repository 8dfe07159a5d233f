#pragma once
// TSpTBXCustomCustomizeForm: the base of the customizer's dialog. ReloadLists reads the
// customizer into three lists (the toolbars, the commands on no toolbar, every command
// for its shortcut), each a caption with its toolbar or item, keeps the separators on
// no toolbar in the form's separator lists, and ends in the dialog's FillCommandLists.
// SkinChanged runs after every switch of skin. An embedded form lives inside another
// window and has no close buttons of its own.

#include <QAction>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

namespace plat {

class TSpTBXCustomizer;

// A caption with the toolbar or item it stands for.
using TCustomizerList = QList<QPair<QString, QObject*>>;

class TSpTBXCustomCustomizeForm : public QDialog {
  Q_OBJECT

public:
  TSpTBXCustomCustomizeForm(TSpTBXCustomizer& Customizer, bool Embedded, QWidget* Parent = nullptr);

  void ReloadLists();

  TSpTBXCustomizer& Customizer;
  const bool Embedded;
  // The separators of either kind that are on no toolbar; a drag takes the first.
  QList<QPointer<QAction>> SeparatorList;
  QList<QPointer<QAction>> BlankSeparatorList;

protected:
  virtual void FillCommandLists(const TCustomizerList& Toolbars, const TCustomizerList& Items,
                                const TCustomizerList& Shortcuts) = 0;
  // Repaints the form in the new skin's colours.
  virtual void SkinChanged();
};

}  // namespace plat
