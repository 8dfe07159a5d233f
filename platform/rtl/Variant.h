#pragma once
// TVariant: the platform's OLE-style variant, as far as the engine passes values
// through it. Its type codes are the platform's own, because the engine's messages
// show them ("Unsupported Variant Type 21") and its mappings go by them.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

namespace plat {

using TVarType = std::uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varUInt64 = 0x0015;
constexpr TVarType varString = 0x0100;   // ANSI text in the engine code page
constexpr TVarType varUString = 0x0102;  // the platform's Unicode string
constexpr TVarType varArray = 0x2000;    // added to an element code: an array of them

// Reading a variant as a kind of value it does not hold.
class EVariantTypeCastError : public Exception {
public:
  EVariantTypeCastError() : Exception("Invalid variant type conversion") {}
};

class TVariant {
public:
  TVariant() = default;  // empty
  static TVariant Null() { return TVariant(varNull, std::monostate()); }

  static TVariant FromShortInt(std::int8_t v) { return TVariant(varShortInt, std::int64_t{v}); }
  static TVariant FromSmallint(std::int16_t v) { return TVariant(varSmallint, std::int64_t{v}); }
  static TVariant FromInteger(std::int32_t v) { return TVariant(varInteger, std::int64_t{v}); }
  static TVariant FromInt64(std::int64_t v) { return TVariant(varInt64, v); }
  static TVariant FromByte(std::uint8_t v) { return TVariant(varByte, std::int64_t{v}); }
  static TVariant FromWord(std::uint16_t v) { return TVariant(varWord, std::int64_t{v}); }
  static TVariant FromLongWord(std::uint32_t v) { return TVariant(varLongWord, std::int64_t{v}); }
  static TVariant FromUInt64(std::uint64_t v) { return TVariant(varUInt64, v); }
  static TVariant FromSingle(float v) { return TVariant(varSingle, double{v}); }
  static TVariant FromDouble(double v) { return TVariant(varDouble, v); }
  static TVariant FromCurrency(Currency v) { return TVariant(varCurrency, v); }
  static TVariant FromDate(TDateTime v) { return TVariant(varDate, v); }
  static TVariant FromBoolean(bool v) { return TVariant(varBoolean, v); }
  static TVariant FromString(std::string v) { return TVariant(varString, std::move(v)); }
  static TVariant FromOleStr(std::u16string v) { return TVariant(varOleStr, std::move(v)); }
  static TVariant FromUString(std::u16string v) { return TVariant(varUString, std::move(v)); }
  // An array of bytes (varArray | varByte), as byte fields give their values.
  static TVariant FromBytes(std::vector<std::uint8_t> v) { return TVariant(varArray | varByte, std::move(v)); }
  // An array of variants (varArray | varVariant), as several fields give their values.
  static TVariant FromArray(std::vector<TVariant> v) { return TVariant(varArray | varVariant, std::move(v)); }

  TVarType VarType() const { return FVarType; }
  bool IsNull() const { return FVarType == varNull; }
  bool IsEmpty() const { return FVarType == varEmpty; }
  bool IsArray() const { return (FVarType & varArray) != 0; }

  // The held value by its kind; EVariantTypeCastError for a variant of another kind.
  std::int64_t IntegerValue() const { return Get<std::int64_t>(); }  // the signed and 32-bit integer codes
  std::uint64_t UInt64Value() const { return Get<std::uint64_t>(); }
  double RealValue() const { return Get<double>(); }                 // single, double, date
  Currency CurrencyValue() const { return Get<Currency>(); }
  bool BooleanValue() const { return Get<bool>(); }
  const std::string& AnsiText() const { return Get<std::string>(); }
  const std::u16string& WideText() const { return Get<std::u16string>(); }
  const std::vector<std::uint8_t>& Bytes() const { return Get<std::vector<std::uint8_t>>(); }
  const std::vector<TVariant>& Elements() const { return Get<std::vector<TVariant>>(); }

  friend bool operator==(const TVariant&, const TVariant&) = default;

private:
  using Payload = std::variant<std::monostate, std::int64_t, std::uint64_t, double, Currency, bool, std::string,
                               std::u16string, std::vector<std::uint8_t>, std::vector<TVariant>>;

  // The value is built in place: moving a whole payload in makes g++ 12 warn about
  // the array alternatives.
  template <class T>
  TVariant(TVarType type, T&& value) : FVarType(type), FValue(std::forward<T>(value)) {}

  template <class T>
  const T& Get() const {
    if (const T* value = std::get_if<T>(&FValue)) return *value;
    throw EVariantTypeCastError();
  }

  TVarType FVarType = varEmpty;
  Payload FValue;
};

}  // namespace plat
