/*
 * Supplies the blank toolbar gap, tells separators from other items and strips accelerator marks
 * from captions.
 */
#include "platform/toolbar/BlankSeparator.h"

#include <QWidget>

namespace plat {
namespace {

constexpr int GapSize = 8;

}  // namespace

TSpTBXBlankSeparator::TSpTBXBlankSeparator(QObject* Parent) : QWidgetAction(Parent) {}

QWidget* TSpTBXBlankSeparator::createWidget(QWidget* Parent) {
  // The parent widget owns the gap and deletes it.
  auto* gap = new QWidget(Parent);
  gap->setFixedSize(GapSize, GapSize);
  return gap;
}

bool IsBlankSeparator(const QAction* Item) { return qobject_cast<const TSpTBXBlankSeparator*>(Item) != nullptr; }

bool IsSeparatorItem(const QAction* Item) { return Item->isSeparator() || IsBlankSeparator(Item); }

QString ItemCaption(const QAction* Item) {
  QString caption;
  const QString text = Item->text();
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the mark and keeps what follows: "&File" gives "File" and "Save && Exit" gives "Save &
    // Exit". An '&' at the very end is kept.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;  // "&&" stands for one "&"
    caption += text[i];
  }
  return caption;
}

}  // namespace plat
