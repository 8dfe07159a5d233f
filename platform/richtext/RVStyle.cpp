/*
 * Fills a new style sheet with its default text and paragraph styles. The order of the Add calls
 * fixes the numbers that documents hold: normal text is 0, the second link style 5. List styles
 * start empty, and neither reset touches them.
 */
#include "platform/richtext/RVStyle.h"

namespace plat {
namespace {

TFontInfo TextStyle(std::u16string Name, TFontStyles Style, TColor Color, bool Jump) {
  TFontInfo info;
  info.StyleName = std::move(Name);
  info.Style = Style;
  info.Color = Color;
  info.Jump = Jump;
  return info;
}

}  // namespace

TRVStyle::TRVStyle() {
  ResetTextStyles();
  ResetParaStyles();
}

void TRVStyle::ResetTextStyles() {
  TextStyles.Clear();
  TextStyles.Add(TextStyle(u"Normal text", 0, clBlack, false));
  TextStyles.Add(TextStyle(u"Heading", fsBold, clBlue, false));
  TextStyles.Add(TextStyle(u"Subheading", fsBold | fsItalic, clBlack, false));
  TextStyles.Add(TextStyle(u"Keywords", fsItalic, clMaroon, false));
  TextStyles.Add(TextStyle(u"Jump 1", fsUnderline, clGreen, true));
  TextStyles.Add(TextStyle(u"Jump 2", fsUnderline, clBlue, true));
}

void TRVStyle::ResetParaStyles() {
  ParaStyles.Clear();
  ParaStyles.Add().StyleName = u"Paragraph";
  // This reference holds only until the next Add, which may move the items.
  TParaInfo& centred = ParaStyles.Add();
  centred.StyleName = u"Centered";
  centred.Alignment = TRVAlignment::rvaCenter;
}

}  // namespace plat
