#include "platform/richtext/RTFTokenizer.h"

#include <algorithm>
#include <array>
#include <limits>

namespace plat {
namespace {

bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Each byte's value as a hexadecimal digit, -1 for a byte that is none: a document in a
// code page is mostly hexadecimal bytes, two digits each.
constexpr std::array<std::int8_t, 256> kHexDigits = [] {
  std::array<std::int8_t, 256> digits{};
  for (int c = 0; c < 256; ++c)
    digits[std::size_t(c)] = std::int8_t(c >= '0' && c <= '9'   ? c - '0'
                                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1);
  return digits;
}();

// The byte the two hexadecimal digits at At of Data stand for; -1 when they are not two.
int HexPair(std::span<const std::uint8_t> Data, std::size_t At) {
  if (At > Data.size() || Data.size() - At < 2) return -1;
  const int high = kHexDigits[Data[At]];
  const int low = kHexDigits[Data[At + 1]];
  return (high | low) < 0 ? -1 : high * 16 + low;
}

}  // namespace

TRTFToken TRTFTokenizer::Next() {
  TRTFToken token;
  // Line ends carry nothing in RTF.
  while (FPos < FData.size() && (FData[FPos] == '\r' || FData[FPos] == '\n')) ++FPos;
  if (FPos >= FData.size()) return token;
  ++FTokens;
  switch (FData[FPos]) {
    case '{': ++FPos; token.Kind = TRTFTokenKind::GroupStart; return token;
    case '}': ++FPos; token.Kind = TRTFTokenKind::GroupEnd; return token;
    case '\\':
      ++FPos;
      if (FPos >= FData.size()) {
        token.Kind = TRTFTokenKind::Damaged;
        return token;
      }
      return IsLetter(FData[FPos]) ? ControlWord() : ControlSymbol();
    default: return TextRun();
  }
}

void TRTFTokenizer::TakeText(std::vector<std::uint8_t>& Bytes) {
  for (;;) {
    // Line ends carry nothing, as in Next; they stay untaken when no text follows.
    std::size_t at = FPos;
    while (at < FData.size() && (FData[at] == '\r' || FData[at] == '\n')) ++at;
    if (at >= FData.size() || FData[at] == '{' || FData[at] == '}') return;
    if (FData[at] == '\\') {
      // A hexadecimal byte, which is what the letters of a document in a code page are
      // written as; any other escape ends the text.
      const int byte = at + 1 < FData.size() && FData[at + 1] == '\'' ? HexPair(FData, at + 2) : -1;
      if (byte < 0) return;
      Bytes.push_back(static_cast<std::uint8_t>(byte));
      FPos = at + 4;
    } else {
      FPos = TextRunEnd(at);
      Bytes.insert(Bytes.end(), FData.begin() + std::ptrdiff_t(at), FData.begin() + std::ptrdiff_t(FPos));
    }
    ++FTokens;
  }
}

TRTFToken TRTFTokenizer::ControlWord() {
  TRTFToken token;
  token.Kind = TRTFTokenKind::Word;
  const std::size_t start = FPos;
  while (FPos < FData.size() && IsLetter(FData[FPos])) ++FPos;
  token.Word = std::string_view(reinterpret_cast<const char*>(FData.data() + start), FPos - start);
  bool negative = false;
  if (FPos + 1 < FData.size() && FData[FPos] == '-' && IsDigit(FData[FPos + 1])) {
    negative = true;
    ++FPos;
  }
  if (FPos < FData.size() && IsDigit(FData[FPos])) {
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    for (; FPos < FData.size() && IsDigit(FData[FPos]); ++FPos) value = std::min(limit, value * 10 + (FData[FPos] - '0'));
    token.HasParam = true;
    token.Param = static_cast<std::int32_t>(negative ? -value : value);
  }
  if (FPos < FData.size() && FData[FPos] == ' ') ++FPos;  // the delimiter belongs to the word
  if (token.Word == "bin") {
    const std::size_t count = token.HasParam && token.Param > 0 ? std::size_t(token.Param) : 0;
    if (count > FData.size() - FPos) {
      token.Kind = TRTFTokenKind::Damaged;
      return token;
    }
    token.Kind = TRTFTokenKind::Binary;
    token.Bytes = FData.subspan(FPos, count);
    FPos += count;
  }
  return token;
}

TRTFToken TRTFTokenizer::ControlSymbol() {
  TRTFToken token;
  const std::uint8_t symbol = FData[FPos++];
  if (symbol == '\'') {
    const int byte = HexPair(FData, FPos);
    if (byte < 0) {
      token.Kind = TRTFTokenKind::Damaged;
      return token;
    }
    FPos += 2;
    token.Kind = TRTFTokenKind::HexByte;
    token.Byte = static_cast<std::uint8_t>(byte);
    return token;
  }
  // A backslash before a line end is a paragraph mark.
  token.Kind = TRTFTokenKind::Symbol;
  token.Word = (symbol == '\r' || symbol == '\n') ? std::string_view("par")
                                                   : std::string_view(reinterpret_cast<const char*>(&FData[FPos - 1]), 1);
  if (symbol == '\r' || symbol == '\n') token.Kind = TRTFTokenKind::Word;
  return token;
}

std::size_t TRTFTokenizer::TextRunEnd(std::size_t From) const {
  std::size_t end = From;
  while (end < FData.size()) {
    const std::uint8_t c = FData[end];
    if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n') break;
    ++end;
  }
  return end;
}

TRTFToken TRTFTokenizer::TextRun() {
  TRTFToken token;
  token.Kind = TRTFTokenKind::Text;
  const std::size_t start = FPos;
  FPos = TextRunEnd(start);
  token.Bytes = FData.subspan(start, FPos - start);
  return token;
}

}  // namespace plat
