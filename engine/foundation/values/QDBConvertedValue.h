#pragma once
// TQDBConvertedValue: a value converted to another storage type by the engine's
// conversion rules, held without an engine buffer: fixed-size values inline, text in a
// string. Reading a value as another type and comparing values of different types go
// through it, so that they take nothing from the engine memory manager;
// ConvertValue (QDBConvertValue.h) puts the same result into a new engine buffer.
//
// Which pairs convert (any other pair does not):
//
//   source \ target            ANSI  wide  integers  reals  currency  dates*  logical  BLOB
//   strings and CLOBs           yes   yes    yes      yes     yes      yes     yes     yes
//   integers, reals, dates*     yes   yes    yes      yes     yes      yes     yes     no
//   bftLogical                  yes   yes    yes      yes     no       no      yes     no
//   bftCurrency                 yes   yes    yes      yes     yes      no      yes     no
//
// (* bftDate, bftTime and bftDateTime.) No type converts into bftClob, bftWideClob,
// the byte strings, bftBFile or bftUnknown, and nothing converts out of bftBlob, the
// byte strings, bftBFile or bftUnknown.
//
// Text becomes a number by the platform's integer parse (32 bits, or 64 for
// bftSignedInt64 from a string; integer targets take the low bytes without a range
// check), its real parse with "." as the decimal separator, and its currency parse with
// the user's decimal separator. Text becomes a date by the SQL forms first
// (ParseSQLTimestamp, ParseSQLDate, ParseSQLTime; ANSI strings only, not CLOBs or wide
// text), then the user's locale. "1" and "TRUE" in any case are true, any other text
// false. Numbers and dates become text in the user's format settings; the empty date
// (EmptyDate) and a time of 0 give the empty text. Reals become integers by truncation
// toward zero, and day numbers of the engine's own count (693594 is 1899-12-30) when
// they become dates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/values/QDBValueView.h"

namespace qdb {

class TQDBConvertedValue {
public:
  // 30052 "Cannot cast from '%s' to '%s'" (the two type names) for a pair that does
  // not convert; 30051 with the same text when a conversion that exists fails: text
  // that is no number or date, a date outside the calendar, a value outside the
  // target's range. The cause is not kept.
  TQDBConvertedValue(const TQDBValueView& Source, TQDBBaseFieldType TargetType);

  TQDBBaseFieldType DataType() const { return FDataType; }
  const void* Data() const;
  // Bytes of the result; text includes its terminating zero.
  std::int32_t Size() const { return FSize; }
  TQDBValueView View() const { return {Data(), FSize, FDataType, false}; }

  // The text of a text result without its terminating zero: all Size - 1 bytes (a
  // CLOB's text may hold zero bytes), or Size / 2 - 1 characters.
  std::string_view AnsiText() const { return FAnsi; }
  std::u16string_view WideText() const { return FWide; }

private:
  friend class TValueConversion;

  enum class TStorage : std::uint8_t { Fixed, Ansi, Wide };

  void SetFixed(const void* Value, std::int32_t Size);
  void SetAnsi(std::string Text);
  void SetWide(std::u16string Text);

  TQDBBaseFieldType FDataType;
  TStorage FStorage = TStorage::Fixed;
  std::int32_t FSize = 0;
  alignas(16) std::array<std::byte, 16> FFixed{};
  std::string FAnsi;
  std::u16string FWide;
};

}  // namespace qdb
