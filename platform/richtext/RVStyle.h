#pragma once
// TRVStyle: the style sheet that every view and editor of one window shares. Text,
// paragraph and list styles are numbered by their place in their list; documents hold
// those numbers.

#include "platform/richtext/FontInfo.h"
#include "platform/richtext/ListInfo.h"
#include "platform/richtext/ParaInfo.h"
#include "platform/richtext/RVStyleList.h"

namespace plat {

using TFontInfos = TRVStyleList<TFontInfo>;
using TParaInfos = TRVStyleList<TParaInfo>;
using TRVListInfos = TRVStyleList<TRVListInfo>;

class TRVStyle {
public:
  TRVStyle();

  TFontInfos TextStyles;
  TParaInfos ParaStyles;
  TRVListInfos ListStyles;
  int JumpCursor = crHandPoint;

  // Six text styles: normal, heading, subheading, keywords and two link styles.
  void ResetTextStyles();
  // Two paragraph styles: normal and centred.
  void ResetParaStyles();
};

}  // namespace plat
