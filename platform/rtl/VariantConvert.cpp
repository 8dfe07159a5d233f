/*
 * Reads a variant as an integer, real, Boolean, date or text by testing its type code and then
 * calling the getter for the payload that the code implies. VarToDouble carries the other numeric
 * readings: VarToBoolean and VarToDateTime fall back on it for what they do not handle themselves.
 * VarToWide likewise rests on VarToAnsi. A type code that no branch takes ends in
 * EVariantTypeCastError.
 */
#include "platform/rtl/VariantConvert.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FloatToText.h"
#include "platform/rtl/IntegerText.h"
#include "platform/rtl/TextToFloat.h"
#include "platform/text/CodePage.h"
#include "platform/text/Collator.h"

namespace plat {

namespace {

bool IsText(const TVariant& V) {
  return V.VarType() == varString || V.VarType() == varOleStr || V.VarType() == varUString;
}

std::string TextOf(const TVariant& V) {
  return V.VarType() == varString ? V.AnsiText() : WideToAnsi(V.WideText());
}

// varUInt64 is left out because its payload is unsigned, and IntegerValue would raise for it.
bool IsWholeNumber(TVarType Type) {
  switch (Type) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::int64_t VarToInt64(const TVariant& V) {
  const TVarType type = V.VarType();
  if (type == varUInt64) {
    // Values above INT64_MAX would turn negative in the cast, so they raise instead.
    if (V.UInt64Value() > static_cast<std::uint64_t>(INT64_MAX)) throw EIntOverflow();
    return static_cast<std::int64_t>(V.UInt64Value());
  }
  if (IsWholeNumber(type)) return V.IntegerValue();
  if (type == varBoolean) return V.BooleanValue() ? -1 : 0;
  if (type == varCurrency) return Round(CurrToFloat(V.CurrencyValue()));
  if (type == varSingle || type == varDouble || type == varDate) return Round(V.RealValue());
  if (IsText(V)) {
    std::int64_t value = 0;
    // Integer text is tried first, which spares large numbers the way through a real. Text such as
    // "2.5", with a point as separator, is then parsed as a real and rounded to 2.
    if (TryStrToInt64(TextOf(V), value)) return value;
    return Round(StrToFloat(TextOf(V)));
  }
  throw EVariantTypeCastError();
}

double VarToDouble(const TVariant& V) {
  const TVarType type = V.VarType();
  if (type == varSingle || type == varDouble || type == varDate) return V.RealValue();
  if (type == varCurrency) return static_cast<double>(CurrToFloat(V.CurrencyValue()));
  if (type == varUInt64) return static_cast<double>(V.UInt64Value());
  // Going through VarToInt64 makes True -1 here as well.
  if (IsWholeNumber(type) || type == varBoolean) return static_cast<double>(VarToInt64(V));
  if (IsText(V)) return static_cast<double>(StrToFloat(TextOf(V)));
  throw EVariantTypeCastError();
}

bool VarToBoolean(const TVariant& V) {
  if (V.VarType() == varBoolean) return V.BooleanValue();
  if (IsText(V)) {
    const std::string text = TextOf(V);
    // Other text is read as a number below: "2" gives true, "0" false, and text that is no number
    // raises.
    if (Collator::Instance().Compare(text, "True", true) == 0) return true;
    if (Collator::Instance().Compare(text, "False", true) == 0) return false;
  }
  return VarToDouble(V) != 0;
}

TDateTime VarToDateTime(const TVariant& V) {
  if (IsText(V)) return StrToDateTime(TextOf(V));
  // A number is taken as the day number itself, without a range check.
  return VarToDouble(V);
}

std::string VarToAnsi(const TVariant& V) {
  const TVarType type = V.VarType();
  if (type == varNull || type == varEmpty) return {};
  if (IsText(V)) return TextOf(V);
  if (type == varBoolean) return V.BooleanValue() ? "True" : "False";
  if (type == varUInt64) return std::to_string(V.UInt64Value());
  if (IsWholeNumber(type)) return std::to_string(V.IntegerValue());
  if (type == varCurrency) return CurrToStr(V.CurrencyValue());
  // Dates hold a double like the reals, so the type code alone decides that they are written as a
  // date.
  if (type == varDate) return DateTimeToStr(V.RealValue());
  if (type == varSingle || type == varDouble) return FloatToStr(V.RealValue());
  throw EVariantTypeCastError();
}

std::u16string VarToWide(const TVariant& V) {
  // Wide text is returned as it is; the way through VarToAnsi would lose characters that the
  // engine code page lacks.
  if (V.VarType() == varOleStr || V.VarType() == varUString) return V.WideText();
  return AnsiToWide(VarToAnsi(V));
}

}  // namespace plat
