/*
 * Converts one stored value to another storage type and keeps the result in the object. The
 * constructor first refuses pairs that IsConverted does not list, then has TValueConversion read
 * the source by its exact type and choose a rule by the kind of the target. The rule ends in
 * SetFixed, SetAnsi or SetWide, which record storage and size together, and Data later returns the
 * member they chose. A refused pair raises 30052, and a platform error during the conversion
 * itself becomes 30051.
 */
#include "engine/foundation/values/QDBConvertedValue.h"

#include <bit>
#include <cmath>
#include <optional>

#include "engine/foundation/types/QDBDateTime.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLDateLiteral.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FloatToText.h"
#include "platform/rtl/IntegerText.h"
#include "platform/rtl/TextToFloat.h"
#include "platform/text/CaseMapping.h"
#include "platform/text/CodePage.h"

namespace qdb {

// Integer() copies the first bytes of a 64-bit value as its low bytes, which holds only in this
// byte order.
static_assert(std::endian::native == std::endian::little, "values are stored little-endian, as the host keeps them");

namespace {

// The groups of storage types that the conversion rules speak of.
enum class TKind : std::uint8_t {
  None,
  AnsiString,
  WideString,
  Clob,
  WideClob,
  Integer,
  Real,
  Currency,
  Date,
  Time,
  DateTime,
  Logical,
  Blob,
};

// Types that end as None, such as byte strings and bftBFile, convert in neither direction. A new
// storage type needs a case here before any rule can reach it.
TKind KindOf(TQDBBaseFieldType Type) {
  switch (Type) {
    case bftChar:
    case bftVarchar: return TKind::AnsiString;
    case bftWideChar:
    case bftWideVarchar: return TKind::WideString;
    case bftClob: return TKind::Clob;
    case bftWideClob: return TKind::WideClob;
    case bftSignedInt8:
    case bftSignedInt16:
    case bftSignedInt32:
    case bftSignedInt64:
    case bftUnsignedInt8:
    case bftUnsignedInt16:
    case bftUnsignedInt32: return TKind::Integer;
    case bftSingle:
    case bftDouble:
    case bftExtended: return TKind::Real;
    case bftCurrency: return TKind::Currency;
    case bftDate: return TKind::Date;
    case bftTime: return TKind::Time;
    case bftDateTime: return TKind::DateTime;
    case bftLogical: return TKind::Logical;
    case bftBlob: return TKind::Blob;
    case bftUnknown:
    case bftBytes:
    case bftVarBytes:
    case bftBFile: break;
  }
  return TKind::None;
}

bool IsDateKind(TKind Kind) { return Kind == TKind::Date || Kind == TKind::Time || Kind == TKind::DateTime; }

// The table of pairs that convert (see the header).
bool IsConverted(TKind Source, TKind Target) {
  // CLOBs can be read from but not converted to, not even from another CLOB.
  if (Target == TKind::None || Target == TKind::Clob || Target == TKind::WideClob) return false;
  switch (Source) {
    // Text converts to every target that is left, though a particular text may still fail to parse
    // later.
    case TKind::AnsiString:
    case TKind::WideString:
    case TKind::Clob:
    case TKind::WideClob: return true;
    case TKind::Integer:
    case TKind::Real:
    case TKind::Date:
    case TKind::Time:
    case TKind::DateTime: return Target != TKind::Blob;
    case TKind::Logical:
      return Target != TKind::Blob && Target != TKind::Currency && !IsDateKind(Target);
    // Currency does not become a date or time, although a plain real does.
    case TKind::Currency: return Target != TKind::Blob && !IsDateKind(Target);
    case TKind::None:
    // A BLOB is a target for text only and never a source.
    case TKind::Blob: break;
  }
  return false;
}

// Wraps instead of raising an error: 4294967301 (2^32 + 5) becomes 5, and -1 stays -1.
std::int32_t Low32(std::int64_t Value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Value)); }

// Both parts must be empty, so midnight on a real day is not an empty date-time.
bool IsEmptyDateTime(const TQDBDateTime& Value) { return Value.Date == EmptyDate && Value.Time == 0; }

// A date-time as days of the engine's count with the time as fraction.
long double DaysOf(const TQDBDateTime& Value) {
  // The empty date counts as day 0, so a time alone yields just its fraction: noon, 43200000 ms,
  // gives 0.5. Day 10 at 06:00 gives 10.25.
  return (Value.Date == EmptyDate ? 0.0L : Value.Date) + static_cast<long double>(Value.Time) / plat::MSecsPerDay;
}

// The platform compared reals on its floating-point unit, which refused NaN.
bool IsNonZero(long double Value) {
  if (std::isnan(Value)) throw plat::EInvalidOp();
  return Value != 0;
}

// A timestamp is accepted too, and the caller then keeps only its day. A failed SQL form leaves
// value unchanged and falls through to the next, but a text of the right shape with an impossible
// date raises an error and never reaches the locale's form.
plat::TDateTime ParseDate(std::string_view Text, bool SQLForms) {
  plat::TDateTime value;
  if (SQLForms && (ParseSQLTimestamp(Text, value) || ParseSQLDate(Text, value))) return value;
  return plat::StrToDate(Text);
}

// Only the time form is tried here, so a full timestamp goes on to the locale's parser.
plat::TDateTime ParseTime(std::string_view Text, bool SQLForms) {
  plat::TDateTime value;
  if (SQLForms && ParseSQLTime(Text, value)) return value;
  return plat::StrToTime(Text);
}

// The longer form is tried first; a date without a time is accepted as well.
plat::TDateTime ParseDateTime(std::string_view Text, bool SQLForms) {
  plat::TDateTime value;
  if (SQLForms && (ParseSQLTimestamp(Text, value) || ParseSQLDate(Text, value))) return value;
  return plat::StrToDateTime(Text);
}

// The text of a text source: ANSI sources as they lie in the buffer, wide sources as
// UTF-16 with their ANSI form made when a rule reads it.
class TTextSource {
public:
  // An ANSI source is only viewed, not copied, so its buffer must outlive this object. FKind is
  // initialised before the body runs, which IsWide relies on.
  explicit TTextSource(const TQDBValueView& Source) : FKind(KindOf(Source.DataType)) {
    if (IsWide()) {
      FWide.resize(Source.WideLength());
      // Copied as bytes, since the source buffer need not be aligned for char16_t.
      std::memcpy(FWide.data(), Source.Data, FWide.size() * 2);
    } else {
      FAnsi = Source.AnsiText();
    }
  }

  TKind Kind() const { return FKind; }
  bool IsWide() const { return FKind == TKind::WideString || FKind == TKind::WideClob; }
  bool IsClob() const { return FKind == TKind::Clob || FKind == TKind::WideClob; }

  // The ANSI form of wide text is made once and kept. The view returned points into this object or
  // the source buffer, so it must not be held beyond either.
  std::string_view Ansi() {
    if (IsWide() && !FAnsiOfWide) FAnsiOfWide = plat::WideToAnsi(FWide);
    return IsWide() ? std::string_view(*FAnsiOfWide) : FAnsi;
  }
  std::u16string Wide() const { return IsWide() ? FWide : plat::AnsiToWide(FAnsi); }

private:
  TKind FKind;
  std::string_view FAnsi;
  std::u16string FWide;
  std::optional<std::string> FAnsiOfWide;
};

}  // namespace

// Reads a source by its type and builds the result by the rules of its kind.
class TValueConversion {
public:
  // Result is still under construction when it is passed in; the rules reach it only through its
  // Set functions.
  TValueConversion(TQDBConvertedValue& Result, TQDBBaseFieldType Target)
      : FResult(Result), FTarget(Target) {}

  // Each type is loaded at its own width and sign before widening: the byte 0xC8 is -56 as
  // bftSignedInt8 but 200 as bftUnsignedInt8.
  void From(const TQDBValueView& Source) {
    switch (Source.DataType) {
      case bftSignedInt8: return FromInteger(Source.Load<std::int8_t>());
      case bftSignedInt16: return FromInteger(Source.Load<std::int16_t>());
      case bftSignedInt32: return FromInteger(Source.Load<std::int32_t>());
      case bftSignedInt64: return FromInteger(Source.Load<std::int64_t>());
      case bftUnsignedInt8: return FromInteger(Source.Load<std::uint8_t>());
      case bftUnsignedInt16: return FromInteger(Source.Load<std::uint16_t>());
      case bftUnsignedInt32: return FromInteger(Source.Load<std::uint32_t>());
      case bftSingle: return FromReal(Source.Load<float>());
      case bftDouble: return FromReal(Source.Load<double>());
      case bftExtended: return FromReal(Source.Load<long double>());
      // Currency is stored as a double, yet has its own path because its text and its allowed
      // targets differ from those of reals.
      case bftCurrency: return FromCurrency(Source.Load<double>());
      case bftDate: return FromDate(Source.Load<std::int32_t>());
      case bftTime: return FromTime(Source.Load<std::int32_t>());
      case bftDateTime: return FromDateTime(Source.Load<TQDBDateTime>());
      case bftLogical: return FromLogical(Source.Load<std::uint16_t>());
      case bftClob:
        // A CLOB of known size becomes ANSI text whole, zero bytes and all.
        if (TargetKind() == TKind::AnsiString && Source.Size >= 1)
          return FResult.SetAnsi(std::string(Source.Bytes(), Source.Size));
        // A CLOB without a known positive size, or one bound for another target, is read like
        // other text.
        return FromText(TTextSource(Source));
      default: return FromText(TTextSource(Source));
    }
  }

private:
  // Every function below handles the targets its source converts to; IsConverted has
  // turned away the rest before.

  void FromInteger(std::int64_t Value) {
    // Also finishes the conversion of dates and times, whose 32-bit numbers FromDate and FromTime
    // pass on for targets without a rule of their own.
    switch (TargetKind()) {
      case TKind::AnsiString:
      case TKind::WideString: return Text(std::to_string(Value));
      case TKind::Integer: return Integer(Value);
      case TKind::Real:
      case TKind::Currency: return Real(static_cast<long double>(Value));
      // The number is taken as the stored day or millisecond count itself.
      case TKind::Date:
      case TKind::Time: return Fixed32(Low32(Value));
      // An integer counts whole days here, so the time part is 0.
      case TKind::DateTime: return DateTime({Low32(Value), 0});
      case TKind::Logical: return Logical(Value != 0);
      default: return;
    }
  }

  void FromReal(long double Value) {
    switch (TargetKind()) {
      case TKind::AnsiString:
      case TKind::WideString: return Text(plat::FloatToStr(Value));
      // Trunc cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
      case TKind::Integer: return Integer(plat::Trunc(Value));
      case TKind::Real:
      case TKind::Currency: return Real(Value);
      case TKind::Date: return Fixed32(Low32(plat::Trunc(Value)));
      // The whole part is taken as milliseconds and wrapped at one day: 86400500.7 gives 500. The
      // fraction of a day is not used here, unlike for a date-time.
      case TKind::Time: return Fixed32(static_cast<std::int32_t>(plat::Trunc(Value) % plat::MSecsPerDay));
      case TKind::DateTime: {
        const std::int64_t days = plat::Trunc(Value);
        // The whole part becomes the day and the rest the time: 2.5 gives day 2 and 43200000 ms,
        // which is noon.
        const long double fraction = Value - std::trunc(Value);
        return DateTime({Low32(days), Low32(plat::Trunc(fraction * plat::MSecsPerDay))});
      }
      case TKind::Logical: return Logical(IsNonZero(Value));
      default: return;
    }
  }

  void FromCurrency(double Value) {
    switch (TargetKind()) {
      case TKind::AnsiString:
      // Goes through the platform's currency type so that the text follows its currency format and
      // not that of a plain real.
      case TKind::WideString: return Text(plat::CurrToStr(plat::FloatToCurr(Value)));
      case TKind::Integer: return Integer(plat::Trunc(Value));
      case TKind::Real:
      case TKind::Currency: return Real(Value);
      case TKind::Logical: return Logical(IsNonZero(Value));
      default: return;
    }
  }

  void FromDate(std::int32_t Day) {
    switch (TargetKind()) {
      case TKind::AnsiString:
      // The empty date becomes an empty text instead of being formatted as a day.
      case TKind::WideString: return Text(Day == EmptyDate ? "" : plat::DateToStr(StampDateToDateTime(Day)));
      case TKind::Time: return Fixed32(Day % plat::MSecsPerDay);
      // Needs its own case because FromInteger would test the day against 0, not against
      // EmptyDate.
      case TKind::Logical: return Logical(Day != EmptyDate);
      default: return FromInteger(Day);
    }
  }

  void FromTime(std::int32_t MSecs) {
    switch (TargetKind()) {
      case TKind::AnsiString:
      // A time of 0 counts as empty, so midnight gives an empty text.
      case TKind::WideString: return Text(MSecs == 0 ? "" : plat::TimeToStr(StampTimeToDateTime(MSecs)));
      // The milliseconds belong in the time part; FromInteger would store them as the day.
      case TKind::DateTime: return DateTime({EmptyDate, MSecs});
      default: return FromInteger(MSecs);
    }
  }

  void FromDateTime(const TQDBDateTime& Value) {
    switch (TargetKind()) {
      case TKind::AnsiString:
      case TKind::WideString:
        return Text(IsEmptyDateTime(Value) ? "" : plat::DateTimeToStr(QDBDateTimeToDateTime(Value)));
      // The time of day is dropped.
      case TKind::Integer: return Integer(Value.Date);
      case TKind::Real: return Real(DaysOf(Value));
      // The round trip rounds the value to the four decimals of the currency type before it is
      // kept as a double: day 10 at 08:00 gives 10.3333.
      case TKind::Currency: return Real(plat::CurrToFloat(plat::FloatToCurr(DaysOf(Value))));
      // Either part is passed on as it is, so an empty date stays EmptyDate.
      case TKind::Date: return Fixed32(Value.Date);
      case TKind::Time: return Fixed32(Value.Time);
      case TKind::DateTime: return DateTime(Value);
      case TKind::Logical: return Logical(!IsEmptyDateTime(Value));
      default: return;
    }
  }

  void FromLogical(std::uint16_t Value) {
    switch (TargetKind()) {
      case TKind::AnsiString:
      case TKind::WideString: return Text(Value != 0 ? "True" : "False");
      case TKind::Integer: return Integer(Value != 0 ? 1 : 0);
      case TKind::Real: return Real(Value != 0 ? 1 : 0);
      // Keeps the source's word as it is; any nonzero word remains, whereas Logical() would write
      // LogicalTrue.
      case TKind::Logical: return FResult.SetFixed(&Value, sizeof Value);
      default: return;
    }
  }

  // Taken by value because Ansi() may fill the cache inside the source.
  void FromText(TTextSource Source) {
    // Only ANSI strings are tried in the SQL date forms; CLOBs and wide text go
    // straight to the locale's.
    const bool sqlForms = Source.Kind() == TKind::AnsiString;
    switch (TargetKind()) {
      case TKind::AnsiString: return FResult.SetAnsi(std::string(Source.Ansi()));
      case TKind::WideString: return FResult.SetWide(Source.Wide());
      case TKind::Integer:
        // A string reads 64 bits into bftSignedInt64; a CLOB always reads 32.
        if (FTarget == bftSignedInt64 && !Source.IsClob()) return Integer(plat::StrToInt64(Source.Ansi()));
        // The number read is then cut to the width of the target: "300" for bftUnsignedInt8 leaves
        // 44.
        return Integer(plat::StrToInt(Source.Ansi()));
      // Invariant settings make the decimal separator the same under every locale. Currency below
      // is parsed without explicit settings.
      case TKind::Real: return Real(plat::StrToFloat(Source.Ansi(), plat::TFormatSettings::Invariant()));
      case TKind::Currency: return Real(plat::CurrToFloat(plat::StrToCurr(Source.Ansi())));
      case TKind::Date: return Fixed32(DateTimeToStampDate(ParseDate(Source.Ansi(), sqlForms)));
      case TKind::Time: return Fixed32(DateTimeToStampTime(ParseTime(Source.Ansi(), sqlForms)));
      case TKind::DateTime: return DateTime(DateTimeToQDBDateTime(ParseDateTime(Source.Ansi(), sqlForms)));
      case TKind::Logical: {
        const std::string upper = plat::AnsiUpperCase(Source.Ansi());
        // Only these two words are true, in any letter case. Any other text, such as "yes", "2" or
        // an empty one, is false and raises no error.
        return Logical(upper == "1" || upper == "TRUE");
      }
      case TKind::Blob:
        // The text with its terminating zero, ANSI or UTF-16 as it was.
        if (Source.IsWide()) return FResult.SetWide(Source.Wide());
        return FResult.SetAnsi(std::string(Source.Ansi()));
      default: return;
    }
  }

  // Text of numbers and dates in the engine code page, for an ANSI or a wide target.
  void Text(std::string_view Ansi) {
    // Converted to UTF-16 only for a wide target; the callers have ruled out everything but the
    // two string kinds.
    if (TargetKind() == TKind::WideString) return FResult.SetWide(plat::AnsiToWide(Ansi));
    FResult.SetAnsi(std::string(Ansi));
  }

  // The low bytes of the value, as many as the target integer type takes.
  void Integer(std::int64_t Value) { FResult.SetFixed(&Value, GetDataTypeSize(FTarget, 0)); }

  // The value rounded to the target's precision; currency is kept as a double.
  void Real(long double Value) {
    switch (FTarget) {
      case bftSingle: {
        const float single = plat::RealToSingle(Value);
        return FResult.SetFixed(&single, sizeof single);
      }
      // The ten bytes of the extended format are stored, without the padding that may follow them
      // in a long double.
      case bftExtended: return FResult.SetFixed(&Value, 10);
      // Serves bftDouble and bftCurrency, which share one stored form.
      default: {
        const double real = plat::RealToDouble(Value);
        return FResult.SetFixed(&real, sizeof real);
      }
    }
  }

  void Fixed32(std::int32_t Value) { FResult.SetFixed(&Value, sizeof Value); }
  void DateTime(const TQDBDateTime& Value) { FResult.SetFixed(&Value, sizeof Value); }
  void Logical(bool Value) {
    // Writes one fixed word for true, whatever value the source had.
    const std::uint16_t word = Value ? LogicalTrue : 0;
    FResult.SetFixed(&word, sizeof word);
  }

  TQDBConvertedValue& FResult;
  TQDBBaseFieldType FTarget;

  // Worked out when asked rather than held: a class of this namespace holding a type
  // of the anonymous namespace would differ between the units that define it.
  TKind TargetKind() const { return KindOf(FTarget); }
};

namespace {

EQDBException CastError(std::int32_t Code, TQDBBaseFieldType Source, TQDBBaseFieldType Target) {
  return EQDBException(Code, "Cannot cast from '%s' to '%s'",
                       {GetBaseFieldTypeName(Source), GetBaseFieldTypeName(Target)});
}

}  // namespace

TQDBConvertedValue::TQDBConvertedValue(const TQDBValueView& Source, TQDBBaseFieldType TargetType)
    : FDataType(TargetType) {
  // Checked ahead of the conversion, since the rules silently return for a target they do not
  // handle and would leave no result.
  if (!IsConverted(KindOf(Source.DataType), KindOf(TargetType))) throw CastError(30052, Source.DataType, TargetType);
  try {
    TValueConversion(*this, TargetType).From(Source);
  } catch (const plat::Exception&) {
    // The platform's own message is replaced by the two type names. As the constructor throws, no
    // half-filled object remains.
    throw CastError(30051, Source.DataType, TargetType);
  }
}

// The pointer leads into this object and is valid only while the object lives unchanged.
const void* TQDBConvertedValue::Data() const {
  switch (FStorage) {
    case TStorage::Ansi: return FAnsi.data();
    case TStorage::Wide: return FWide.data();
    case TStorage::Fixed: break;
  }
  return FFixed.data();
}

// Size must fit into FFixed, and Value must have at least that many bytes.
void TQDBConvertedValue::SetFixed(const void* Value, std::int32_t Size) {
  FStorage = TStorage::Fixed;
  FSize = Size;
  std::memcpy(FFixed.data(), Value, Size);
}

void TQDBConvertedValue::SetAnsi(std::string Text) {
  FStorage = TStorage::Ansi;
  FAnsi = std::move(Text);
  // Counts the zero that std::string keeps after its characters: "abc" gives 4. Zero bytes inside
  // the text count as well.
  FSize = static_cast<std::int32_t>(FAnsi.size() + 1);
}

void TQDBConvertedValue::SetWide(std::u16string Text) {
  FStorage = TStorage::Wide;
  FWide = std::move(Text);
  // The size is in bytes, not characters, terminator included: "abc" gives 8.
  FSize = static_cast<std::int32_t>((FWide.size() + 1) * 2);
}

}  // namespace qdb
