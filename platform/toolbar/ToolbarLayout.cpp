/*
 * Reduces an action to its layout entry; a separator keeps only its kind, and the blank kind is
 * tested first.
 */
#include "platform/toolbar/ToolbarLayout.h"

#include "platform/toolbar/BlankSeparator.h"

namespace plat {

TToolbarLayoutEntry LayoutEntryOf(QAction* Item) {
  if (IsBlankSeparator(Item)) return {TToolbarLayoutEntry::BlankSeparator, nullptr};
  if (Item->isSeparator()) return {TToolbarLayoutEntry::Separator, nullptr};
  return {TToolbarLayoutEntry::Command, Item};
}

}  // namespace plat
