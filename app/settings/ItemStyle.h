#pragma once
// TItemStyle: how a book window formats one element of a recipe (its title, a part or
// a part's heading): a text style and a paragraph style, both owned.

#include <memory>

#include "platform/richtext/FontInfo.h"
#include "platform/richtext/ParaInfo.h"

namespace larderix {

struct TItemStyle {
  std::unique_ptr<plat::TFontInfo> Font;
  std::unique_ptr<plat::TParaInfo> Para;
};

// Gives the style a new text style (Unicode on) and a new paragraph style.
void InitItemStyle(TItemStyle& Style);

}  // namespace larderix
