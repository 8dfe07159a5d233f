#pragma once
// The styles of a book's one style sheet that the application finds or adds: a style
// equal in every property is reused, else a copy is added, marked not standard and
// named "fst" (text) or "pst" (paragraph) followed by the sheet's new count of styles
// of that kind. Styles are never removed, so a returned number stays valid.

#include "platform/richtext/RVStyle.h"

namespace larderix {

int FindOrAddTextStyle(plat::TRVStyle& Sheet, const plat::TFontInfo& Style);
int FindOrAddParaStyle(plat::TRVStyle& Sheet, const plat::TParaInfo& Style);

// The style of links in text of the style Font: a copy that is a hyperlink with the
// hand cursor, underlined and blue.
plat::TFontInfo LinkStyleOf(const plat::TFontInfo& Font);

}  // namespace larderix
