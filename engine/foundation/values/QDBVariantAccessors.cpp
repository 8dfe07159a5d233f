// The typed accessors of TQDBVariant and its bridge to the platform's variant.

#include <cstring>
#include <optional>
#include <string>

#include "engine/foundation/values/QDBConvertValue.h"
#include "engine/foundation/values/QDBConvertedValue.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/foundation/types/SQLFieldType.h"

namespace qdb {

// Moves values in and out of a TQDBVariant as fixed-size types, text and the platform's variant,
// converting when the type asked for differs from the type held. Fixed-size setters pass through
// SetFixed and text setters go straight to Store, where a variant that already has a type keeps it
// and converts the incoming value, while one of bftUnknown adopts the incoming type. Fixed-size
// getters pass through GetFixed, which refuses null, whereas the text getters answer null with an
// empty string. AsVariant and SetAsVariant choose among these accessors by type code.
template <class MakeCopy>
void TQDBVariant::Store(const TQDBValueView& Value, bool IsEmptyText, MakeCopy Copy) {
  // The same fixed-size type in an owned buffer of its size: overwritten in place.
  if (FDataType == Value.DataType && FPData != nullptr && !FIsDataLinked && !IsStringDataType() &&
      FDataSize == Value.Size) {
    // An integer set over a held integer, say 7 over 5, reuses the four-byte buffer with no
    // allocation. Linked data must not come this way, as the write would land in a buffer the
    // variant does not own.
    std::memcpy(FPData, Value.Data, Value.Size);
    // The test above does not ask whether the value is null, so the flag has to be cleared along
    // with the write.
    FIsNull = false;
    return;
  }
  if (FDataType == bftUnknown) FDataType = Value.DataType;
  // The new data are made before the old go, since Value may lie in them (a part of
  // this value's own text); the old data go also when the conversion fails.
  std::optional<TQDBValueBuffer> stored;
  try {
    // The target is the held type: a bftSignedInt64 variant given a 32-bit 5 ends up with an
    // eight-byte 5. Empty text leaves stored without a value, so the old data are released and no
    // new buffer is taken.
    if (!IsEmptyText) stored.emplace(FDataType == Value.DataType ? Copy() : ConvertValue(Value, FDataType));
  } catch (...) {
    ReleaseData();
    throw;
  }
  ReleaseData();
  if (stored) TakeOwned(stored->Detach(), stored->Size());
}

// Value must point to at least as many bytes as GetDataTypeSize gives for Type, laid out as that
// field type. The view only borrows the caller's variable, which is enough because Store copies or
// converts the bytes before it returns.
void TQDBVariant::SetFixed(TQDBBaseFieldType Type, const void* Value) {
  Store(TQDBValueView{Value, GetDataTypeSize(Type, 0), Type, false}, false,
        [&] { return CopyValueToNewBuffer(Type, Value); });
}

// T has to match the stored layout of Type, since Load reads it from the raw bytes.
template <class T>
T TQDBVariant::GetFixed(TQDBBaseFieldType Type) const {
  if (IsNull()) throw EQDBException(30016, "Value is Null");
  if (FDataType == Type) return View().Load<T>();
  return TQDBConvertedValue(View(), Type).View().Load<T>();
}

void TQDBVariant::SetAsShortint(std::int8_t Value) { SetFixed(bftSignedInt8, &Value); }
void TQDBVariant::SetAsSmallint(std::int16_t Value) { SetFixed(bftSignedInt16, &Value); }
void TQDBVariant::SetAsInteger(std::int32_t Value) { SetFixed(bftSignedInt32, &Value); }
void TQDBVariant::SetAsInt64(std::int64_t Value) { SetFixed(bftSignedInt64, &Value); }
void TQDBVariant::SetAsByte(std::uint8_t Value) { SetFixed(bftUnsignedInt8, &Value); }
void TQDBVariant::SetAsWord(std::uint16_t Value) { SetFixed(bftUnsignedInt16, &Value); }
void TQDBVariant::SetAsCardinal(std::uint32_t Value) { SetFixed(bftUnsignedInt32, &Value); }
void TQDBVariant::SetAsSingle(float Value) { SetFixed(bftSingle, &Value); }
void TQDBVariant::SetAsDouble(double Value) { SetFixed(bftDouble, &Value); }
void TQDBVariant::SetAsExtended(long double Value) { SetFixed(bftExtended, &Value); }
// Dates and times travel as plain 32-bit integers; only the type tag tells them from SetAsInteger,
// and it decides which conversion runs when the variant holds another type.
void TQDBVariant::SetAsQDBDate(std::int32_t Value) { SetFixed(bftDate, &Value); }
void TQDBVariant::SetAsQDBTime(std::int32_t Value) { SetFixed(bftTime, &Value); }
void TQDBVariant::SetAsQDBDateTime(const TQDBDateTime& Value) { SetFixed(bftDateTime, &Value); }
void TQDBVariant::SetAsCurrency(double Value) { SetFixed(bftCurrency, &Value); }

void TQDBVariant::SetAsBoolean(bool Value) {
  // A logical is kept as a 16-bit word, not as a bool; AsBoolean reads any word but 0 as true.
  const std::uint16_t word = Value ? LogicalTrue : 0;
  SetFixed(bftLogical, &word);
}

void TQDBVariant::SetAsTDate(plat::TDateTime Value) { SetAsQDBDate(DateTimeToStampDate(Value)); }
void TQDBVariant::SetAsTTime(plat::TDateTime Value) { SetAsQDBTime(DateTimeToStampTime(Value)); }
void TQDBVariant::SetAsTDateTime(plat::TDateTime Value) { SetAsQDBDateTime(DateTimeToQDBDateTime(Value)); }

void TQDBVariant::SetAsAnsiString(std::string_view Value) {
  // Text ends at the first zero character, so five characters with a zero in third place are
  // stored as two, and text that begins with one counts as empty. With no zero, find gives npos
  // and substr keeps the whole.
  Value = Value.substr(0, Value.find('\0'));
  Store(TQDBValueView{Value.data(), static_cast<std::int32_t>(Value.size()), bftVarchar, false}, Value.empty(),
        [&] { return CopyValueToNewBuffer(Value); });
}

void TQDBVariant::SetAsWideString(std::u16string_view Value) {
  Value = Value.substr(0, Value.find(u'\0'));
  // The view's size is in bytes, two for each UTF-16 unit, so "abc" is passed as 6.
  Store(TQDBValueView{Value.data(), static_cast<std::int32_t>(Value.size() * 2), bftWideVarchar, false},
        Value.empty(), [&] { return CopyValueToNewBuffer(Value); });
}

std::int8_t TQDBVariant::AsShortint() const { return GetFixed<std::int8_t>(bftSignedInt8); }
std::int16_t TQDBVariant::AsSmallint() const { return GetFixed<std::int16_t>(bftSignedInt16); }
std::int32_t TQDBVariant::AsInteger() const { return GetFixed<std::int32_t>(bftSignedInt32); }
std::int64_t TQDBVariant::AsInt64() const { return GetFixed<std::int64_t>(bftSignedInt64); }
std::uint8_t TQDBVariant::AsByte() const { return GetFixed<std::uint8_t>(bftUnsignedInt8); }
std::uint16_t TQDBVariant::AsWord() const { return GetFixed<std::uint16_t>(bftUnsignedInt16); }
std::uint32_t TQDBVariant::AsCardinal() const { return GetFixed<std::uint32_t>(bftUnsignedInt32); }
float TQDBVariant::AsSingle() const { return GetFixed<float>(bftSingle); }
double TQDBVariant::AsDouble() const { return GetFixed<double>(bftDouble); }
long double TQDBVariant::AsExtended() const { return GetFixed<long double>(bftExtended); }
std::int32_t TQDBVariant::AsQDBDate() const { return GetFixed<std::int32_t>(bftDate); }
std::int32_t TQDBVariant::AsQDBTime() const { return GetFixed<std::int32_t>(bftTime); }
TQDBDateTime TQDBVariant::AsQDBDateTime() const { return GetFixed<TQDBDateTime>(bftDateTime); }
bool TQDBVariant::AsBoolean() const { return GetFixed<std::uint16_t>(bftLogical) != 0; }
double TQDBVariant::AsCurrency() const { return GetFixed<double>(bftCurrency); }

plat::TDateTime TQDBVariant::AsTDate() const { return StampDateToDateTime(AsQDBDate()); }
plat::TDateTime TQDBVariant::AsTTime() const { return StampTimeToDateTime(AsQDBTime()); }
plat::TDateTime TQDBVariant::AsTDateTime() const { return QDBDateTimeToDateTime(AsQDBDateTime()); }

std::string TQDBVariant::AsAnsiString() const {
  if (IsNull()) return {};
  if (FDataType == bftVarchar) return std::string(View().AnsiText());
  // AnsiText views the temporary's data, so the string has to be built before this statement ends.
  return std::string(TQDBConvertedValue(View(), bftVarchar).AnsiText());
}

std::u16string TQDBVariant::AsWideString() const {
  if (IsNull()) return {};
  if (FDataType != bftWideVarchar) return std::u16string(TQDBConvertedValue(View(), bftWideVarchar).WideText());
  // WideLength counts UTF-16 units and the copy doubles it into bytes. Copying with memcpy puts no
  // alignment demand on FPData.
  std::u16string text(View().WideLength(), u'\0');
  std::memcpy(text.data(), FPData, text.size() * 2);
  return text;
}

plat::TVariant TQDBVariant::AsVariant() const {
  using plat::TVariant;
  // Null is answered before the type is looked at, so a null of a type refused below does not
  // raise.
  if (IsNull()) return TVariant::Null();
  switch (FDataType) {
    case bftChar:
    case bftVarchar:
    case bftBlob: return TVariant::FromString(AsAnsiString());
    case bftWideChar:
    case bftWideVarchar: return TVariant::FromOleStr(AsWideString());
    case bftSignedInt8: return TVariant::FromShortInt(AsShortint());
    case bftSignedInt16: return TVariant::FromSmallint(AsSmallint());
    case bftSignedInt32: return TVariant::FromInteger(AsInteger());
    case bftSignedInt64: return TVariant::FromInt64(AsInt64());
    case bftUnsignedInt8: return TVariant::FromByte(AsByte());
    case bftUnsignedInt16: return TVariant::FromWord(AsWord());
    case bftUnsignedInt32: return TVariant::FromLongWord(AsCardinal());
    // All four leave as a double, so an extended loses the digits a double cannot hold, and a
    // currency is no longer marked as one.
    case bftSingle:
    case bftDouble:
    case bftExtended:
    case bftCurrency: return TVariant::FromDouble(AsDouble());
    case bftDate: return TVariant::FromDate(AsTDate());
    case bftTime: return TVariant::FromDate(AsTTime());
    case bftDateTime: return TVariant::FromDate(AsTDateTime());
    case bftLogical: return TVariant::FromBoolean(AsBoolean());
    case bftUnknown:
    case bftClob:
    case bftWideClob:
    case bftBytes:
    case bftVarBytes:
    case bftBFile: break;
  }
  throw EQDBException(30114, "Unsupported Variant Type %s", {GetBaseFieldTypeName(FDataType)});
}

// The code picks the setter, but the type already held still wins: varInteger 5 given to a
// bftVarchar variant is stored as text.
void TQDBVariant::SetAsVariant(const plat::TVariant& Value) {
  const plat::TVarType code = Value.VarType();
  switch (code) {
    case plat::varEmpty:
    case plat::varNull: return SetNull();
    case plat::varSmallint: return SetAsSmallint(static_cast<std::int16_t>(Value.IntegerValue()));
    case plat::varInteger: return SetAsInteger(static_cast<std::int32_t>(Value.IntegerValue()));
    case plat::varSingle: return SetAsSingle(static_cast<float>(Value.RealValue()));
    case plat::varDouble: return SetAsDouble(Value.RealValue());
    case plat::varCurrency: return SetAsCurrency(static_cast<double>(plat::CurrToFloat(Value.CurrencyValue())));
    // A platform date holds day and time in one real, so it enters as a date-time; a variant held
    // as bftDate or bftTime converts it on the way in.
    case plat::varDate: return SetAsTDateTime(Value.RealValue());
    // Matched here by name, these stay wide and do not reach the range test after the switch,
    // which reads its text as ANSI.
    case plat::varOleStr:
    case plat::varUString: return SetAsWideString(Value.WideText());
    case plat::varBoolean: return SetAsBoolean(Value.BooleanValue());
    case plat::varShortInt: return SetAsShortint(static_cast<std::int8_t>(Value.IntegerValue()));
    case plat::varByte: return SetAsByte(static_cast<std::uint8_t>(Value.IntegerValue()));
    case plat::varWord: return SetAsWord(static_cast<std::uint16_t>(Value.IntegerValue()));
    case plat::varLongWord: return SetAsCardinal(static_cast<std::uint32_t>(Value.IntegerValue()));
    case plat::varInt64: return SetAsInt64(Value.IntegerValue());
    default: break;
  }
  // The platform's other string codes (its ANSI string among them) carry text.
  if (code >= 256 && code <= 287) return SetAsAnsiString(Value.AnsiText());
  throw EQDBException(30113, "Unsupported Variant Type %s", {std::to_string(code)});
}

}  // namespace qdb
