/*
 * Converts bytes to pairs of hexadecimal digits and back. The two formats differ only in
 * identifier, name and table: writing takes its digits from the first 16 characters of the table,
 * while reading goes through DigitValue and never consults it. IsValid is the strict step that
 * refuses characters outside the table; ToStr by itself skips them.
 */
#include "engine/foundation/formats/StringFormat_HEX.h"

namespace qdb {

namespace {

// Digits, then the prefix markers, then the separators that text may carry.
constexpr std::string_view kHexTable =
    "0123456789ABCDEF"
    "X$"
    " abcdefhHx()[]{},;:-_/\\*+'\"\t\n\r";
constexpr std::string_view kHexLowerTable =
    "0123456789abcdef"
    "X$"
    " ABCDEFhHx()[]{},;:-_/\\*+'\"\t\n\r";

// The value of a hexadecimal digit of either case, or -1.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsPrefixMarker(char c) { return c == 'X' || c == 'x' || c == '$'; }

}  // namespace

TStringFormat_HEX::TStringFormat_HEX() : TStringFormat(fmtHEX, "Hexadecimal", kHexTable) {}

TStringFormat_HEXL::TStringFormat_HEXL() : TStringFormat_HEX(fmtHEXL, "Hexadecimal lowercase", kHexLowerTable) {}

std::string TStringFormat_HEX::ToStr(std::string_view Value) const {
  std::string bytes;
  bytes.reserve(Value.size() / 2);
  bool prefixSeen = false;
  bool highNibbleDone = false;
  for (char c : Value) {
    if (IsPrefixMarker(c)) {
      // In "0x1F" the leading 0 has already opened a byte; the x drops it, and 1 and F then make
      // 0x1F. Later markers are only skipped.
      if (!prefixSeen) {
        bytes.clear();
        highNibbleDone = false;
        prefixSeen = true;
      }
      continue;
    }
    const int digit = DigitValue(c);
    if (digit < 0) continue;
    // The high nibble is stored at once and the low one merged into it, so 1 gives 0x10 and F
    // makes it 0x1F.
    if (highNibbleDone)
      bytes.back() = static_cast<char>(static_cast<std::uint8_t>(bytes.back()) | digit);
    else
      bytes.push_back(static_cast<char>(digit << 4));
    highNibbleDone = !highNibbleDone;
  }
  // A final unpaired digit makes no byte.
  if (highNibbleDone) bytes.pop_back();
  return bytes;
}

std::string TStringFormat_HEX::StrTo(std::string_view Value) const {
  const std::string_view digits = CharTable().substr(0, 16);
  std::string text;
  text.reserve(Value.size() * 2);
  for (char c : Value) {
    const auto b = static_cast<std::uint8_t>(c);
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0x0F]);
  }
  return text;
}

// TStringFormat_MIME64 inherits this check, which then runs against its own table.
bool TStringFormat_HEX::IsValid(std::string_view Value, bool ToStr) const { return !ToStr || IsInCharTable(Value); }

}  // namespace qdb
