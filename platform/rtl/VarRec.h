#pragma once
// One argument of a Format call: a typed value as the platform's open argument lists
// pass it. Views are kept, not copies, so a TVarRec lives only as long as the call
// that it is passed to.

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

class TVarRec {
public:
  enum class Kind : std::uint8_t {
    Integer,     // 32-bit signed
    Int64,       // 64-bit signed; also 32-bit unsigned, as the platform passes it
    UInt64,
    Extended,    // floating point
    AnsiString,  // engine code page
    WideString,  // UTF-16
    Char,
    WideChar,
    Pointer,
    Boolean,
  };

  TVarRec(int v) : FKind(Kind::Integer), FInt64(v) {}
  TVarRec(unsigned v) : FKind(Kind::Int64), FInt64(v) {}
  TVarRec(long v) : FKind(Kind::Int64), FInt64(v) {}
  TVarRec(long long v) : FKind(Kind::Int64), FInt64(v) {}
  TVarRec(unsigned long v) : FKind(Kind::UInt64), FUInt64(v) {}
  TVarRec(unsigned long long v) : FKind(Kind::UInt64), FUInt64(v) {}
  TVarRec(double v) : FKind(Kind::Extended), FDouble(v) {}
  TVarRec(bool v) : FKind(Kind::Boolean), FInt64(v) {}
  TVarRec(char v) : FKind(Kind::Char), FAnsi(&FChar, 1), FChar(v) {}
  TVarRec(char16_t v) : FKind(Kind::WideChar), FWide(&FWideChar, 1), FWideChar(v) {}
  TVarRec(const char* v) : FKind(Kind::AnsiString), FAnsi(v ? std::string_view(v) : std::string_view()) {}
  TVarRec(std::string_view v) : FKind(Kind::AnsiString), FAnsi(v) {}
  TVarRec(const std::string& v) : FKind(Kind::AnsiString), FAnsi(v) {}
  TVarRec(const char16_t* v) : FKind(Kind::WideString), FWide(v ? std::u16string_view(v) : std::u16string_view()) {}
  TVarRec(std::u16string_view v) : FKind(Kind::WideString), FWide(v) {}
  TVarRec(const std::u16string& v) : FKind(Kind::WideString), FWide(v) {}
  TVarRec(const void* v) : FKind(Kind::Pointer), FPointer(v) {}
  TVarRec(std::nullptr_t) : FKind(Kind::Pointer), FPointer(nullptr) {}

  // A char or wide char points into the object itself, so it may not be copied.
  TVarRec(const TVarRec&) = delete;
  TVarRec& operator=(const TVarRec&) = delete;

  Kind GetKind() const { return FKind; }
  bool IsInteger() const { return FKind == Kind::Integer || FKind == Kind::Int64 || FKind == Kind::UInt64; }
  bool IsText() const {
    return FKind == Kind::AnsiString || FKind == Kind::WideString || FKind == Kind::Char || FKind == Kind::WideChar;
  }
  bool IsWideText() const { return FKind == Kind::WideString || FKind == Kind::WideChar; }

  std::int64_t AsInt64() const { return FInt64; }
  std::uint64_t AsUInt64() const { return FUInt64; }
  double AsDouble() const { return FDouble; }
  const void* AsPointer() const { return FPointer; }
  std::string_view AsAnsi() const { return FAnsi; }
  std::u16string_view AsWide() const { return FWide; }

private:
  Kind FKind;
  union {
    std::int64_t FInt64;
    std::uint64_t FUInt64;
    double FDouble;
    const void* FPointer;
  };
  std::string_view FAnsi;
  std::u16string_view FWide;
  char FChar = 0;
  char16_t FWideChar = 0;
};

}  // namespace plat
