#include "app/bookwindow/LinkTarget.h"

#include <string_view>

#include <QString>

#include "platform/rtl/IntegerText.h"

namespace larderix {
namespace {

// Whether Text starts with Prefix (upper-case ASCII) once its ASCII letters are in
// upper case.
bool StartsWithUpper(const std::u16string& Text, std::string_view Prefix) {
  if (Text.size() < Prefix.size()) return false;
  for (std::size_t i = 0; i < Prefix.size(); ++i) {
    const char16_t c = Text[i] >= u'a' && Text[i] <= u'z' ? char16_t(Text[i] - u'a' + u'A') : Text[i];
    if (c != char16_t(Prefix[i])) return false;
  }
  return true;
}

// The ID's text is read from at most this many characters after "recipe:".
constexpr std::size_t kMaxIDText = 100;

}  // namespace

TLinkTarget ParseLinkTarget(const std::u16string& Link) {
  if (StartsWithUpper(Link, "HTTP:") || StartsWithUpper(Link, "HTTPS:")) return {TLinkKind::lkWeb};
  constexpr std::string_view recipe = "RECIPE:";
  if (!StartsWithUpper(Link, recipe)) return {};
  const std::string idText = QString::fromStdU16String(Link.substr(recipe.size(), kMaxIDText)).toStdString();
  int id = 0;
  if (!plat::TryStrToInt(idText, id)) return {TLinkKind::lkBadRecipe};
  return {TLinkKind::lkRecipe, id};
}

}  // namespace larderix
