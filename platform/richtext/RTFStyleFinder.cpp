/*
 * Turns the formatting of a font, paragraph or list style into one string, which TRTFStyleFinder
 * uses as its map key once a sheet is large.
 */
#include "platform/richtext/RTFStyleFinder.h"

namespace plat {
namespace {

void AddNumber(std::u16string& Key, long long Value) {
  for (char c : std::to_string(Value)) Key += char16_t(c);
  // The comma keeps neighbours apart: 1 then 23 gives "1,23,", while 12 then 3 gives "12,3,".
  Key += u',';
}

}  // namespace

std::u16string StyleKey(const TFontInfo& Style) {
  // The zero character keeps a name ending in digits from running into the size.
  std::u16string key = Style.FontName + u'\0';
  for (long long v : {(long long)Style.Size, (long long)Style.Color, (long long)Style.BackColor, (long long)Style.Style,
                      (long long)Style.CharSet, (long long)Style.Unicode, (long long)Style.SubSuperScriptType,
                      (long long)Style.Jump, (long long)Style.JumpCursor})
    AddNumber(key, v);
  return key;
}

std::u16string StyleKey(const TParaInfo& Style) {
  std::u16string key;
  for (long long v : {(long long)Style.Alignment, (long long)Style.FirstIndent, (long long)Style.LeftIndent,
                      (long long)Style.RightIndent, (long long)Style.SpaceBefore, (long long)Style.SpaceAfter,
                      (long long)Style.LineSpacing})
    AddNumber(key, v);
  return key;
}

std::u16string StyleKey(const TRVListInfo& Style) {
  std::u16string key;
  // Each level adds exactly three numbers, so lists of different depth get different keys.
  for (const TRVListLevel& level : Style.Levels)
    for (long long v : {(long long)level.ListType, (long long)level.LeftIndent, (long long)level.MarkerIndent}) AddNumber(key, v);
  return key;
}

}  // namespace plat
