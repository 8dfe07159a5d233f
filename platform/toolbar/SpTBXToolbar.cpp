#include "platform/toolbar/SpTBXToolbar.h"

namespace plat {

TSpTBXToolbar::TSpTBXToolbar(const QString& Title, QWidget* Parent) : QToolBar(Title, Parent) {
  // Small images, as the toolbar pack's image lists hold them: a style's larger default
  // would push the end of a full toolbar behind its extension button.
  setIconSize(QSize(16, 16));
  SetDisplayMode(tbdmDefault);
}

void TSpTBXToolbar::SetDisplayMode(TSpTBXToolbarDisplayMode Mode) {
  FDisplayMode = Mode;
  switch (Mode) {
    case tbdmDefault:
      setToolButtonStyle(Qt::ToolButtonFollowStyle);
      break;
    case tbdmImageOnly:
      setToolButtonStyle(Qt::ToolButtonIconOnly);
      break;
    case tbdmImageAndText:
      setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      break;
    case tbdmTextOnly:
      setToolButtonStyle(Qt::ToolButtonTextOnly);
      break;
  }
}

bool IsDisplayMode(int Value) { return Value >= tbdmDefault && Value <= tbdmTextOnly; }

}  // namespace plat
