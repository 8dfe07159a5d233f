/*
 * Codes bytes as lines of up to 45, each a length character followed by its groups; the UU and XX
 * formats share all the code and differ in their tables. No line breaks are written, so the length
 * characters alone tell where a line ends. ReadLines serves both reading methods: IsValid passes
 * no buffer and only tests the structure, while ToStr collects the bytes and raises when a line is
 * broken.
 */
#include "engine/foundation/formats/StringFormat_UU.h"

#include <algorithm>

#include "engine/foundation/formats/SixBitGroups.h"

namespace qdb {

namespace {

// The 64 code characters, then the separators.
constexpr std::string_view kUUTable =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    " \t\n\r";
constexpr std::string_view kXXTable =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    " \"()[]'\t\n\r";
constexpr std::uint8_t kCodeCount = 64;
constexpr int kMaxLineBytes = 45;
// The separators must start right after code 63, so that comparing a position with kCodeCount
// tells codes from separators.
static_assert(kUUTable.find(' ') == kCodeCount && kXXTable.find(' ') == kCodeCount);

}  // namespace

TStringFormat_UU::TStringFormat_UU() : TStringFormat(fmtUU, "UU Coding", kUUTable) {}

TStringFormat_XX::TStringFormat_XX() : TStringFormat_UU(fmtXX, "XX Coding", kXXTable) {}

std::string TStringFormat_UU::ToStr(std::string_view Value) const {
  std::string bytes;
  bytes.reserve(Value.size() / 4 * 3);
  if (!ReadLines(Value, &bytes)) RaiseInvalidInput();
  return bytes;
}

std::string TStringFormat_UU::StrTo(std::string_view Value) const {
  const std::string_view alphabet = CharTable().substr(0, kCodeCount);
  std::string text;
  text.reserve((Value.size() + 2) / 3 * 4 + Value.size() / kMaxLineBytes + 1);
  for (std::size_t line = 0; line < Value.size(); line += kMaxLineBytes) {
    const std::size_t lineEnd = std::min(Value.size(), line + kMaxLineBytes);
    // A full line of 45 bytes starts with "M" in UU and "h" in XX.
    text.push_back(alphabet[lineEnd - line]);
    for (std::size_t at = line; at < lineEnd; at += 3) {
      const int count = static_cast<int>(std::min<std::size_t>(3, lineEnd - at));
      AppendSixBitGroup(text, Value.data() + at, count, alphabet);
    }
  }
  return text;
}

bool TStringFormat_UU::IsValid(std::string_view Value, bool ToStr) const {
  // The table check is needed as well, because ReadLines skips unknown characters inside a line.
  return !ToStr || (IsInCharTable(Value) && ReadLines(Value, nullptr));
}

// On false, Bytes may already hold the groups read before the failure; ToStr raises then and drops
// them.
bool TStringFormat_UU::ReadLines(std::string_view Value, std::string* Bytes) const {
  std::size_t at = 0;
  auto isSeparator = [this](char c) {
    const std::uint8_t index = TableIndex(c);
    return index >= kCodeCount && index != kNotInTable;
  };
  // The next code character within the line; false when the text ends first.
  auto nextCode = [&](std::uint8_t& value) {
    for (; at < Value.size(); ++at) {
      value = TableIndex(Value[at]);
      if (value < kCodeCount) {
        ++at;
        return true;
      }
    }
    return false;
  };
  for (;;) {
    while (at < Value.size() && isSeparator(Value[at])) ++at;
    if (at == Value.size()) return true;
    const std::uint8_t lineBytes = TableIndex(Value[at++]);
    // This refuses codes 46 to 63 and also kNotInTable, which is 255.
    if (lineBytes > kMaxLineBytes) return false;
    // A length of 0 reads no groups, and the next character is taken as a new length.
    for (int left = lineBytes; left > 0; left -= 3) {
      const int count = std::min(left, 3);
      std::uint8_t values[4] = {};
      // A group of count bytes has count + 1 characters, as StrTo writes it: a last group of one
      // byte takes two, and the character after them is the next length.
      for (int i = 0; i <= count; ++i)
        if (!nextCode(values[i])) return false;
      if (Bytes != nullptr) AppendGroupBytes(*Bytes, values, count);
    }
  }
}

}  // namespace qdb
