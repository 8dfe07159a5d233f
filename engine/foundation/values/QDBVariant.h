#pragma once
// TQDBVariant: the engine's one typed nullable value (a field value, a default or a
// CHECK bound, an expression's constant or result, an SQL parameter).
//
// A value holds a storage type, data in that type's layout and their size, and a null
// flag. The data are either owned (a block of the engine memory manager) or linked:
// a buffer that belongs to someone else (a record buffer, another value), valid only
// as long as that buffer is, and never freed or resized here. Every typed setter,
// every Cast (CLOB to string included) and Clear leave the value owning its data or
// having none.
//
// Typed accessors keep the held type: a setter converts the given value into it (only
// a bftUnknown value takes the setter's type), and a getter converts a copy of the
// held value. Writing an empty string stores nothing and leaves the value null;
// reading a null value as text gives the empty string and as any other type raises
// 30016 "Value is Null". Conversions follow TQDBConvertedValue (QDBConvertedValue.h)
// and raise its 30051 and 30052; after a failed setter the value is null with its type
// kept.
//
// Stream form, little-endian: the type byte, the null byte (0 when a value follows,
// written 0xFF for null; nothing follows a null), then the 32-bit size and the data.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/types/QDBDateTime.h"
#include "engine/foundation/types/QDBEnums.h"
#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/foundation/values/QDBValueView.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Variant.h"

namespace qdb {

class TQDBVariant {
public:
  // A null value of the type, without data.
  explicit TQDBVariant(TQDBBaseFieldType DataType = bftUnknown) : FDataType(DataType) {}
  ~TQDBVariant();
  // The other value's data, owned or linked, move here; the other is left null and
  // without data.
  TQDBVariant(TQDBVariant&& Other) noexcept;
  TQDBVariant& operator=(TQDBVariant&& Other) noexcept;
  // Copies go through Assign, which says whether the data are copied or linked.
  TQDBVariant(const TQDBVariant&) = delete;
  TQDBVariant& operator=(const TQDBVariant&) = delete;

  TQDBBaseFieldType DataType() const { return FDataType; }
  // A null value without data takes the type; a null value with data is cleared to
  // it; a value is cast to it, and cleared to it (null) when the cast fails.
  void SetDataType(TQDBBaseFieldType DataType);
  std::int32_t DataSize() const { return FDataSize; }
  bool IsNull() const { return FIsNull || FPData == nullptr; }
  void* pData() const { return FPData; }
  bool IsDataLinked() const { return FIsDataLinked; }
  // The value for CompareValues and the conversions.
  TQDBValueView View() const { return {FPData, FDataSize, FDataType, IsNull()}; }

  // Releases owned data; the value is null, of the type, without data.
  void Clear(TQDBBaseFieldType DataType = bftUnknown);
  // Only the null flag: type, data and size stay, and a later setter of the same type
  // writes into the kept buffer.
  void SetNull() { FIsNull = true; }

  // Takes Source's type, size and null flag; a non-null Source's data are copied into
  // an owned buffer (CopyDataFlag) or linked. A value that is handed data linked to its
  // own buffer (back from a value that links to it) keeps owning that buffer, and takes
  // a copy of data linked to a part of it.
  void Assign(const TQDBVariant& Source, bool CopyDataFlag);
  // Size bytes of Buffer as a value of DataType: linked, or copied (into the owned
  // buffer when it has exactly Size bytes). The value is not null afterwards.
  // Evaluation calls this for every row: a link taking the place of a link (or of no
  // data) and a copy into an owned buffer of that size take no further step.
  void SetData(const void* Buffer, std::int32_t Size, TQDBBaseFieldType DataType, bool CopyDataFlag) {
    if (!CopyDataFlag && (FIsDataLinked || FPData == nullptr)) {
      LinkData(Buffer);
    } else if (CopyDataFlag && FPData != nullptr && !FIsDataLinked && FDataSize == Size) {
      if (Size > 0) std::memmove(FPData, Buffer, static_cast<std::size_t>(Size));
    } else {
      ReplaceData(Buffer, Size, CopyDataFlag);
    }
    FDataType = DataType;
    FDataSize = Size;
    FIsNull = false;
  }
  // Copies the data to Buffer: false for a null value and, copying nothing, for an
  // ANSI string of at most one byte. MaxSize -1 is not checked; a smaller MaxSize
  // than DataSize raises 20056 "Buffer size exceeded".
  bool CopyDataToAddress(void* Buffer, std::int32_t MaxSize) const;

  // Loading replaces the value (cleared first) and refuses data that do not fit the
  // type: fixed-size types take exactly their size, ANSI strings at least one byte
  // and wide strings an even size of at least two, both ending in a zero character;
  // the other types at least one byte (wide CLOBs an even count); and no more than the
  // stream holds. Codes: 10183 type, 10184 null flag, 10185 size, 10186 data (reading);
  // 10179 to 10182 in that order (writing).
  void LoadFromStream(plat::TStream& Stream);
  void SaveToStream(plat::TStream& Stream) const;

  bool IsNumericDataType() const { return IsNumericBaseFieldType(FDataType); }
  bool IsStringDataType() const { return IsStringBaseFieldType(FDataType); }
  bool IsWideStringDataType() const { return IsWideStringBaseFieldType(FDataType); }
  bool IsBlobDataType() const { return IsBlobBaseFieldType(FDataType); }
  bool IsDateTimeDataType() const { return IsDateTimeBaseFieldType(FDataType); }
  // Characters of a string value by its size (terminating zero not counted); -1 for
  // a null value or one of another type.
  std::int32_t StrLen() const;

  std::int8_t AsShortint() const;
  std::int16_t AsSmallint() const;
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  std::uint8_t AsByte() const;
  std::uint16_t AsWord() const;
  std::uint32_t AsCardinal() const;
  float AsSingle() const;
  double AsDouble() const;
  long double AsExtended() const;
  std::string AsAnsiString() const;
  std::u16string AsWideString() const;
  std::int32_t AsQDBDate() const;  // day number
  std::int32_t AsQDBTime() const;  // milliseconds
  TQDBDateTime AsQDBDateTime() const;
  plat::TDateTime AsTDate() const;
  plat::TDateTime AsTTime() const;
  plat::TDateTime AsTDateTime() const;
  bool AsBoolean() const;
  double AsCurrency() const;
  // A null value gives a null variant. 30114 "Unsupported Variant Type %s" for CLOBs,
  // byte strings and unknown types; a BLOB reads as its text and so fails to convert.
  plat::TVariant AsVariant() const;

  void SetAsShortint(std::int8_t Value);
  void SetAsSmallint(std::int16_t Value);
  void SetAsInteger(std::int32_t Value);
  void SetAsInt64(std::int64_t Value);
  void SetAsByte(std::uint8_t Value);
  void SetAsWord(std::uint16_t Value);
  void SetAsCardinal(std::uint32_t Value);
  void SetAsSingle(float Value);
  void SetAsDouble(double Value);
  void SetAsExtended(long double Value);
  void SetAsAnsiString(std::string_view Value);
  void SetAsWideString(std::u16string_view Value);
  void SetAsQDBDate(std::int32_t Value);
  void SetAsQDBTime(std::int32_t Value);
  void SetAsQDBDateTime(const TQDBDateTime& Value);
  void SetAsTDate(plat::TDateTime Value);
  void SetAsTTime(plat::TDateTime Value);
  void SetAsTDateTime(plat::TDateTime Value);
  void SetAsBoolean(bool Value);
  void SetAsCurrency(double Value);
  // By the variant's type code: empty and null make the value null (SetNull); the
  // integer, real, date, Boolean and string codes go to the setter of their kind
  // (currency as a double); 30113 "Unsupported Variant Type %s" for any other code.
  void SetAsVariant(const plat::TVariant& Value);

  // Converts the value in place; a null value is only cleared to the type. A CLOB
  // becomes an ANSI string by gaining a zero byte, its text unconverted. The value is
  // unchanged when the conversion fails.
  void Cast(TQDBBaseFieldType NewDataType);

  // Unary minus in the held type; a null value stays as it is. Signed 8- and 16-bit
  // integers wrap (-(-128) is -128), 32- and 64-bit ones and dates raise the platform's
  // integer overflow for their lowest value; unsigned integers wrap in their own type
  // (-5 as a byte is 251); a logical value is negated. 30123 "Cannot invert value with
  // not numeric type '%s'" for every other type.
  void InvertValue();

  // Arithmetic with this value as the left operand and the result. Nulls: a null right
  // operand makes the result null, but Add leaves a string unchanged, and Add of a
  // value to a null string takes a copy of it. Otherwise this value is cast to
  // GetResultDataType(this, Value, false) and Value is read in that type. Integers
  // wrap to their type's width; date-times work on days and milliseconds apart and
  // carry the milliseconds into whole days afterwards; logical values OR. Strings only
  // concatenate; other types raise "Not numeric argument in numeric operator '%s'"
  // (30124 to 30127 for + - * /). Any failure of Division other than an engine error
  // (division by zero, a real fault) becomes 30128 "Division error: %s".
  void Add(const TQDBVariant& Value);
  void Sub(const TQDBVariant& Value);
  void Mul(const TQDBVariant& Value);
  void Division(const TQDBVariant& Value);

  // CompareValues with this value on the left. PartialKey compares only as many
  // characters as Value's string has. Without TrueFalseNullLogic nulls sort first and
  // two nulls are equal.
  TQDBCompareResult Compare(const TQDBVariant& Value, bool TrueFalseNullLogic, bool CaseInsensitive,
                            bool PartialKey) const;

  // A wide string that the engine code page holds whole becomes an ANSI string
  // (bftVarchar; a null or empty one a null bftVarchar).
  void TryToReduceWideStringToAnsiString();

private:
  enum class TOperator : char { Add = '+', Sub = '-', Mul = '*', Division = '/' };

  // The general setter of the typed accessors: Value is of the setter's type; Copy
  // makes the owned buffer when that is the held type, otherwise Value is converted.
  template <class MakeCopy>
  void Store(const TQDBValueView& Value, bool IsEmptyText, MakeCopy Copy);
  void SetFixed(TQDBBaseFieldType Type, const void* Value);
  // The general getter of the fixed-size types.
  template <class T>
  T GetFixed(TQDBBaseFieldType Type) const;

  // Lets go of the data (freeing owned data); type stays, the value is null.
  void ReleaseData();
  // Data (Size bytes) in place of the value's data: copied into an owned buffer, or
  // linked. Data that lie in the value's own buffer survive either way: a link to a
  // part of that buffer is copied.
  void ReplaceData(const void* Data, std::int32_t Size, bool CopyDataFlag);
  // Data in place of a link or of no data: nothing owned is let go.
  void LinkData(const void* Data) {
    FPData = const_cast<void*>(Data);
    FIsDataLinked = true;
  }
  // Whether Data points into the buffer that the value owns.
  bool LiesInOwnBuffer(const void* Data) const;
  void TakeOwned(void* Data, std::int32_t Size);

  void Calculate(const TQDBVariant& Value, TOperator Operator);
  void CalculateNotNull(const TQDBVariant& Value, TOperator Operator);

  TQDBBaseFieldType FDataType;
  std::int32_t FDataSize = 0;
  void* FPData = nullptr;
  bool FIsDataLinked = false;
  bool FIsNull = true;
};

}  // namespace qdb
