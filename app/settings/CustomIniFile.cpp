/*
 * Converts between the text a settings store holds and the numbers and Booleans the settings use.
 * Typed reads and writes go through the virtual ReadString and WriteString, so a store supplies
 * just those two. ReadBool builds on ReadInteger, which leaves the parsing to TryReadIniInteger.
 */
#include "app/settings/CustomIniFile.h"

#include <cstdint>
#include <optional>

#include "platform/rtl/IntegerText.h"

namespace larderix {

namespace {

std::optional<int> HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return std::nullopt;
}

bool TryReadHex(std::string_view Digits, int& Value) {
  if (Digits.empty()) return false;
  std::uint64_t result = 0;
  for (char c : Digits) {
    const std::optional<int> digit = HexDigit(c);
    if (!digit) return false;
    result = result * 16 + static_cast<std::uint64_t>(*digit);
    // Checked after each digit, so the next multiplication starts from at most 32 bits and cannot
    // overflow, however many digits follow.
    if (result > 0xFFFFFFFFu) return false;
  }
  // Keeps the bit pattern: "$FFFFFFFF" gives -1.
  Value = static_cast<int>(static_cast<std::uint32_t>(result));
  return true;
}

}  // namespace

bool TryReadIniInteger(const std::string& Text, int& Value) {
  const std::string_view text = Text;
  if (text.starts_with('$')) return TryReadHex(text.substr(1), Value);
  if (text.starts_with("0x") || text.starts_with("0X")) return TryReadHex(text.substr(2), Value);
  // The platform's parse allows leading blanks; a value here has none.
  if (text.empty() || static_cast<unsigned char>(text.front()) <= ' ') return false;
  return plat::TryStrToInt(text, Value);
}

int TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  int value;
  // value starts unset, so it is used only after a successful parse.
  return TryReadIniInteger(ReadString(Section, Ident, ""), value) ? value : Default;
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  // "2" reads as True and "$0" as False, while the word "true" is no number and gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

}  // namespace larderix
