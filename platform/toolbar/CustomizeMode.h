#pragma once
// TCustomizeMode: the toolbars' behaviour while the customizer's dialog is open. A
// toolbar button pressed and moved starts a drag of its item instead of running it;
// a toolbar takes a dropped item at the drop point. Made when the dialog opens and
// destroyed when it closes, which gives the toolbars back their usual behaviour.

#include <QAction>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QToolBar>

namespace plat {

class TSpTBXCustomizer;

class TCustomizeMode : public QObject {
  Q_OBJECT

public:
  explicit TCustomizeMode(TSpTBXCustomizer& Customizer);
  ~TCustomizeMode() override;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  // The customizable toolbar that holds Widget, or null.
  QToolBar* ToolbarOf(QWidget* Widget) const;
  bool ToolbarDragEvent(QToolBar& Toolbar, QEvent* Event);
  bool ButtonMouseEvent(QToolBar& Toolbar, QWidget& Button, QEvent* Event);
  void StartDrag();

  TSpTBXCustomizer& FCustomizer;
  QPointer<QToolBar> FPressedToolbar;
  QPointer<QAction> FPressedItem;
  QPoint FPressPoint;
};

}  // namespace plat
