#pragma once
// TSpTBXItemDragObject: what a drag of a toolbar item carries: the control it started
// from (a toolbar or the customizer's command list) and the item. It lives inside one
// process only, so it holds pointers and no serialised form.

#include <QAction>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

namespace plat {

class TSpTBXItemDragObject : public QMimeData {
  Q_OBJECT

public:
  TSpTBXItemDragObject(QWidget* Source, QAction* Item);

  QPointer<QWidget> Source;
  QPointer<QAction> Item;

  // The drag object that Data is, or null for anything else (or a gone item).
  static const TSpTBXItemDragObject* From(const QMimeData* Data);
};

}  // namespace plat
