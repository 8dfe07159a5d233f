#include "platform/richtext/RTFTokenizer.h"

#include <algorithm>
#include <limits>

namespace plat {
namespace {

bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

int HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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

bool TRTFTokenizer::NextText(TRTFToken& Token) {
  // A hexadecimal byte, which is what the letters of a document in a code page are
  // written as, is read here directly.
  if (FData.size() - FPos >= 4 && FData[FPos] == '\\' && FData[FPos + 1] == '\'') {
    const int high = HexValue(FData[FPos + 2]);
    const int low = HexValue(FData[FPos + 3]);
    if (high >= 0 && low >= 0) {
      FPos += 4;
      ++FTokens;
      Token = TRTFToken{};
      Token.Kind = TRTFTokenKind::HexByte;
      Token.Byte = static_cast<std::uint8_t>(high * 16 + low);
      return true;
    }
  }
  const std::size_t position = FPos;
  const std::int64_t tokens = FTokens;
  Token = Next();
  if (Token.Kind == TRTFTokenKind::Text || Token.Kind == TRTFTokenKind::HexByte) return true;
  FPos = position;
  FTokens = tokens;
  return false;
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
    int high = FPos < FData.size() ? HexValue(FData[FPos]) : -1;
    int low = FPos + 1 < FData.size() ? HexValue(FData[FPos + 1]) : -1;
    if (high < 0 || low < 0) {
      token.Kind = TRTFTokenKind::Damaged;
      return token;
    }
    FPos += 2;
    token.Kind = TRTFTokenKind::HexByte;
    token.Byte = static_cast<std::uint8_t>(high * 16 + low);
    return token;
  }
  // A backslash before a line end is a paragraph mark.
  token.Kind = TRTFTokenKind::Symbol;
  token.Word = (symbol == '\r' || symbol == '\n') ? std::string_view("par")
                                                   : std::string_view(reinterpret_cast<const char*>(&FData[FPos - 1]), 1);
  if (symbol == '\r' || symbol == '\n') token.Kind = TRTFTokenKind::Word;
  return token;
}

TRTFToken TRTFTokenizer::TextRun() {
  TRTFToken token;
  token.Kind = TRTFTokenKind::Text;
  const std::size_t start = FPos;
  while (FPos < FData.size()) {
    std::uint8_t c = FData[FPos];
    if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n') break;
    ++FPos;
  }
  token.Bytes = FData.subspan(start, FPos - start);
  return token;
}

}  // namespace plat
