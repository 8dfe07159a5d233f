#pragma once
// MIME Base64 text (RFC 2045): "=" padding to a multiple of four characters, no line
// breaks. Decoding skips every character outside the alphabet and "=", and pads a
// short last group itself, so "YWI" gives "ab".

#include "engine/foundation/formats/StringFormat_HEX.h"

namespace qdb {

class TStringFormat_MIME64 : public TStringFormat_HEX {
public:
  TStringFormat_MIME64();

  std::string ToStr(std::string_view Value) const override;
  std::string StrTo(std::string_view Value) const override;
};

}  // namespace qdb
