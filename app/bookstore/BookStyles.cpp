/*
 * Keeps the sheet free of duplicate styles: text and paragraph styles share one template that
 * searches the list first and appends only when nothing equal is found. The number returned is the
 * style's index in its list.
 */
#include "app/bookstore/BookStyles.h"

#include <string>

namespace larderix {
namespace {

template <class TItem>
int FindOrAdd(plat::TRVStyleList<TItem>& List, const TItem& Style, const char16_t* NamePrefix) {
  const int found = List.FindSuchStyle(0, Style);
  if (found >= 0) return found;
  const int added = List.Add(Style);
  List[added].Standard = false;
  // Counted after the addition: in a list of 5 styles the new one has index 5 and the name "fst6".
  const std::string count = std::to_string(List.Count());
  List[added].StyleName = NamePrefix + std::u16string(count.begin(), count.end());
  return added;
}

}  // namespace

int FindOrAddTextStyle(plat::TRVStyle& Sheet, const plat::TFontInfo& Style) {
  return FindOrAdd(Sheet.TextStyles, Style, u"fst");
}

int FindOrAddParaStyle(plat::TRVStyle& Sheet, const plat::TParaInfo& Style) {
  return FindOrAdd(Sheet.ParaStyles, Style, u"pst");
}

plat::TFontInfo LinkStyleOf(const plat::TFontInfo& Font) {
  plat::TFontInfo link = Font;
  link.Jump = true;
  link.JumpCursor = plat::crHandPoint;
  // Added to the font's own flags, so bold text stays bold as a link.
  link.Style |= plat::fsUnderline;
  link.Color = plat::clBlue;
  return link;
}

}  // namespace larderix
