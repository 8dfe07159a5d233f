/*
 * Replaces both owned styles with new ones, freeing any the style held before.
 */
#include "app/settings/ItemStyle.h"

namespace larderix {

void InitItemStyle(TItemStyle& Style) {
  Style.Font = std::make_unique<plat::TFontInfo>();
  Style.Font->Unicode = true;
  Style.Para = std::make_unique<plat::TParaInfo>();
}

}  // namespace larderix
