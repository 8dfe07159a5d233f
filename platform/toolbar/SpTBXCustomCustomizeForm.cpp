/*
 * Splits the customizer's items into captions and separators for the derived dialog to show, and
 * repaints when the skin manager reports a switch.
 */
#include "platform/toolbar/SpTBXCustomCustomizeForm.h"

#include "platform/toolbar/BlankSeparator.h"
#include "platform/toolbar/SkinManager.h"
#include "platform/toolbar/SpTBXCustomizer.h"

namespace plat {

TSpTBXCustomCustomizeForm::TSpTBXCustomCustomizeForm(TSpTBXCustomizer& Customizer, bool Embedded, QWidget* Parent)
    : QDialog(Parent), Customizer(Customizer), Embedded(Embedded) {
  // The lambda calls the virtual SkinChanged when the signal arrives, so a derived form's override
  // runs; with this as context the connection ends with the form.
  connect(&SkinManager(), &TSpTBXSkinManager::SkinChange, this, [this] { SkinChanged(); });
}

void TSpTBXCustomCustomizeForm::ReloadLists() {
  // These two lists are members and are refilled by appending, so a second reload would double
  // them without the clearing.
  SeparatorList.clear();
  BlankSeparatorList.clear();
  TCustomizerList toolbars;
  TCustomizerList items;
  TCustomizerList shortcuts;
  for (QToolBar* toolbar : Customizer.Toolbars()) toolbars.append({toolbar->windowTitle(), toolbar});
  for (QAction* item : Customizer.Items()) {
    if (IsBlankSeparator(item))
      BlankSeparatorList << item;
    else if (item->isSeparator())
      SeparatorList << item;
    else
      items.append({ItemCaption(item), item});
  }
  for (QAction* command : Customizer.Commands()) shortcuts.append({ItemCaption(command), command});
  FillCommandLists(toolbars, items, shortcuts);
}

void TSpTBXCustomCustomizeForm::SkinChanged() { update(); }

}  // namespace plat
