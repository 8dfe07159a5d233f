#pragma once
// Hexadecimal text: two digits a byte, high nibble first.
//
// Decoding takes digits in either case and skips every other character, so that
// "00 ff", "00-FF" and "{00,FF}" all give the same two bytes. A "0x" or "$" prefix is
// understood: the first "X" or "$" drops what was decoded before it.

#include "engine/foundation/formats/StringFormat.h"

namespace qdb {

class TStringFormat_HEX : public TStringFormat {
public:
  TStringFormat_HEX();

  std::string ToStr(std::string_view Value) const override;
  // Upper-case digits for HEX, lower-case for HEXL: the first 16 of the table.
  std::string StrTo(std::string_view Value) const override;
  // Text is valid when each character is in the character table.
  bool IsValid(std::string_view Value, bool ToStr) const override;

protected:
  using TStringFormat::TStringFormat;
};

// Writes lower-case digits; reads the same text as HEX.
class TStringFormat_HEXL : public TStringFormat_HEX {
public:
  TStringFormat_HEXL();
};

}  // namespace qdb
