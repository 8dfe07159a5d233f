#pragma once
// The kinds of SQL tokens, and sets of them.

#include <cstdint>
#include <initializer_list>

namespace qdb {

// Fixed ordinals 0 to 11. tktString is a plain word: a name, an operator, or a
// parameter that is not bound.
enum TTokenType : std::uint8_t {
  tktNone,
  tktString,
  tktQuotedString,
  tktBracketedString,
  tktInt,
  tktFloat,
  tktReservedWord,
  tktParameter,
  tktLeftParenthesis,
  tktRightParenthesis,
  tktComma,
  tktDot,
};

constexpr int TokenTypeCount = tktDot + 1;

// The enumerator's own name ("tktReservedWord"), as the tokenizer's listing shows it.
const char* GetTokenTypeName(TTokenType Type);

class TTokenTypes {
public:
  constexpr TTokenTypes(std::initializer_list<TTokenType> Types) {
    for (TTokenType type : Types) FBits |= Bit(type);
  }
  constexpr bool Contains(TTokenType Type) const { return (FBits & Bit(Type)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }

private:
  static constexpr std::uint16_t Bit(TTokenType Type) { return static_cast<std::uint16_t>(1u << Type); }
  std::uint16_t FBits = 0;
};

}  // namespace qdb
