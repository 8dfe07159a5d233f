#pragma once
// What a hyperlink's target asks for: a web page for the desktop to open, or an item
// of the same book by its ID ("recipe:" and the decimal ID, as the hyperlink dialog
// writes it). Every other target does nothing.

#include <cstdint>
#include <string>

namespace larderix {

enum class TLinkKind {
  lkNone,       // another scheme, or no scheme: nothing happens
  lkWeb,        // "http:" or "https:", in any letter case
  lkRecipe,     // "recipe:" and an integer: ID holds it
  lkBadRecipe,  // "recipe:" and a text that is no integer
};

struct TLinkTarget {
  TLinkKind Kind = TLinkKind::lkNone;
  std::int32_t ID = 0;
};

TLinkTarget ParseLinkTarget(const std::u16string& Link);

}  // namespace larderix
