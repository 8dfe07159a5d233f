#pragma once
// Text from a template and arguments, with the original platform's rules:
//   %[index:][-][width][.precision]type    type: d u x e f g n m p s (either case)
// index, width and precision may be '*', taken from the next argument; "%%" is '%'.
// A template that needs more arguments than given, or an argument of a kind its
// specifier does not take, raises EConvertError.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/rtl/VarRec.h"
#include "platform/text/FormatSettings.h"

namespace plat {

std::string FormatArgs(std::string_view Template, std::span<const TVarRec> Args,
                       const TFormatSettings& Settings = FormatSettings());

inline std::string Format(std::string_view Template, std::initializer_list<TVarRec> Args,
                          const TFormatSettings& Settings = FormatSettings()) {
  return FormatArgs(Template, std::span<const TVarRec>(Args.begin(), Args.size()), Settings);
}

}  // namespace plat
