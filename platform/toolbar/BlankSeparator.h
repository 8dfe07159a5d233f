#pragma once
// TSpTBXBlankSeparator: a toolbar item that keeps a gap without drawing a line; an
// ordinary separator is a QAction marked as one. ItemCaption gives an item's caption
// without its accelerator marks.

#include <QWidgetAction>

namespace plat {

class TSpTBXBlankSeparator : public QWidgetAction {
  Q_OBJECT

public:
  explicit TSpTBXBlankSeparator(QObject* Parent);

protected:
  QWidget* createWidget(QWidget* Parent) override;
};

bool IsBlankSeparator(const QAction* Item);
// A separator of either kind.
bool IsSeparatorItem(const QAction* Item);
QString ItemCaption(const QAction* Item);

}  // namespace plat
