/*
 * Turns settings into text, so that a single string comparison covers them all. DescribeConfig
 * writes the general fields and then appends DescribeItemStyle's text for the styles in a fixed
 * order.
 */
#pragma once
// Every field of a settings object on one line, for comparing the settings that two
// processes or two loads arrived at.

#include <string>

#include <QString>

#include "app/settings/Config.h"

namespace larderix::test {

// Needs both Font and Para to be set, as it dereferences them unchecked. Tests compare the result
// with literals, so the order matters: in "Verdana/20/13209/0/204/1/2/0/20/20/0/0/100" the 2 is
// the alignment and the final 100 the line spacing.
inline std::string DescribeItemStyle(const TItemStyle& Style) {
  const plat::TFontInfo& font = *Style.Font;
  const plat::TParaInfo& para = *Style.Para;
  return QString::fromStdU16String(font.FontName).toStdString() + "/" + std::to_string(font.Size) + "/" +
         std::to_string(font.Color) + "/" + std::to_string(font.Style) + "/" + std::to_string(font.CharSet) + "/" +
         std::to_string(font.Unicode) + "/" + std::to_string(static_cast<int>(para.Alignment)) + "/" +
         std::to_string(para.FirstIndent) + "/" + std::to_string(para.LeftIndent) + "/" +
         std::to_string(para.RightIndent) + "/" + std::to_string(para.SpaceBefore) + "/" +
         std::to_string(para.SpaceAfter) + "/" + std::to_string(para.LineSpacing);
}

inline std::string DescribeConfig(const TConfig& Settings) {
  std::string text = "bg=" + std::to_string(Settings.BackGround) + " last=" + std::to_string(Settings.isLoadLast) +
                     " single=" + std::to_string(Settings.isSingleInstance) + " recent=[" + Settings.RecentFiles + "]";
  for (const TItemStyle* style : {&Settings.stTitle, &Settings.stDescr, &Settings.stStructHdr, &Settings.stStruct,
                                  &Settings.stCookHdr, &Settings.stCook, &Settings.stCommentHdr, &Settings.stComment})
    text += " " + DescribeItemStyle(*style);
  return text;
}

}  // namespace larderix::test
