#pragma once
// Uu-coded text, and xx-coded text with its own alphabet.
//
// Bytes go in lines of at most 45. A line is one length character (the code character
// of the line's byte count) followed by the six-bit characters of its bytes: four for
// every three bytes, and for a last group of one or two bytes only the two or three
// characters that carry its bits, so a line of n bytes has (4n + 2) div 3 of them.
// Lines follow each other without separators; decoding skips blanks and line breaks.

#include "engine/foundation/formats/StringFormat.h"

namespace qdb {

class TStringFormat_UU : public TStringFormat {
public:
  TStringFormat_UU();

  // Raises "Input is not an valid %s Format." for a line length that is not a code
  // character of at most 45, or a line that ends before its characters do.
  std::string ToStr(std::string_view Value) const override;
  std::string StrTo(std::string_view Value) const override;
  // Text is valid when each character is in the character table and every line is
  // complete.
  bool IsValid(std::string_view Value, bool ToStr) const override;

protected:
  using TStringFormat::TStringFormat;

private:
  // Reads the lines of Value into Bytes (when given); false at the first malformed one.
  bool ReadLines(std::string_view Value, std::string* Bytes) const;
};

class TStringFormat_XX : public TStringFormat_UU {
public:
  TStringFormat_XX();
};

}  // namespace qdb
