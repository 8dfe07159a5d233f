#pragma once
// TRTFTokenizer: cuts RTF into group marks, control words and symbols, hexadecimal
// bytes and runs of text. One pass, each byte visited once; a control word's number
// is clamped to the 32-bit range, and \binN hands over the N raw bytes that follow it
// only when that many are there.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace plat {

enum class TRTFTokenKind : std::uint8_t { GroupStart, GroupEnd, Word, Symbol, HexByte, Text, Binary, End, Damaged };

struct TRTFToken {
  TRTFTokenKind Kind = TRTFTokenKind::End;
  std::string_view Word;  // a control word's letters, a symbol's character
  bool HasParam = false;
  std::int32_t Param = 0;
  std::uint8_t Byte = 0;                // a hexadecimal byte
  std::span<const std::uint8_t> Bytes;  // a run of text or the bytes after \bin
};

class TRTFTokenizer {
public:
  explicit TRTFTokenizer(std::span<const std::uint8_t> Data) : FData(Data) {}

  TRTFToken Next();
  // Appends to Bytes the runs of text and the hexadecimal bytes that come next, each
  // counted as the token Next would have made of it, and stops before the first other
  // token, which Next then gives.
  void TakeText(std::vector<std::uint8_t>& Bytes);
  // Tokens handed out so far; the reader's work is bounded by it.
  std::int64_t TokenCount() const { return FTokens; }
  std::size_t Position() const { return FPos; }

private:
  TRTFToken ControlWord();
  TRTFToken ControlSymbol();
  TRTFToken TextRun();
  // Where the text run that starts at From ends.
  std::size_t TextRunEnd(std::size_t From) const;

  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
  std::int64_t FTokens = 0;
};

}  // namespace plat
