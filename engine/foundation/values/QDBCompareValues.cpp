/*
 * Orders two values that may differ in storage type. Both entry points settle nulls themselves and
 * pass everything else to OrderNotNull. Sides that already share a representation go straight on
 * to OrderSameType; others are first converted to a common type. OrderSameType switches on the
 * left side's type alone, so by then both sides must have the same layout. The helpers hold no
 * state of their own between calls; text goes through the shared collator instance.
 */
#include "engine/foundation/values/QDBCompareValues.h"

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/foundation/values/QDBConvertedValue.h"
#include "engine/foundation/types/QDBDateTime.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBResultDataType.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Collator.h"

namespace qdb {

namespace {

template <class T>
int Order(T a, T b) {
  // Uses only operator<, so two operands that do not order either way count as equal. That is why
  // reals must come through OrderReals.
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
int OrderOf(const TQDBValueView& Left, const TQDBValueView& Right) {
  return Order(Left.Load<T>(), Right.Load<T>());
}

// Every comparison with NaN is false, so without this check Order would return 0 and a NaN would
// equal any number.
int OrderReals(long double a, long double b) {
  if (std::isnan(a) || std::isnan(b)) throw plat::EInvalidOp();
  return Order(a, b);
}

// Float and double widen to long double exactly, so one check and one comparison serve all three
// real types.
template <class T>
int OrderRealsOf(const TQDBValueView& Left, const TQDBValueView& Right) {
  return OrderReals(Left.Load<T>(), Right.Load<T>());
}

// The first CompareLength units of a text (all of it for -1).
template <class Text>
Text Prefix(Text text, std::int32_t CompareLength) {
  // substr stops at the end of a shorter text: "abcd" gives "ab" for 2 and stays whole for 10. A
  // CompareLength of 0 leaves both sides empty.
  return CompareLength < 0 ? text : text.substr(0, static_cast<size_t>(CompareLength));
}

// The texts are cut before they are collated, so "abX" and "abY" are equal for a CompareLength of
// 2.
int OrderAnsi(const TQDBValueView& Left, const TQDBValueView& Right, std::int32_t CompareLength, bool CaseInsensitive) {
  return plat::Collator::Instance().Compare(Prefix(Left.AnsiText(), CompareLength),
                                            Prefix(Right.AnsiText(), CompareLength), CaseInsensitive);
}

// UTF-16 text of a buffer: read in place when the buffer is aligned for it, otherwise
// copied (record buffers are packed), on the stack when it is short.
class TWideText {
public:
  explicit TWideText(const TQDBValueView& Value) {
    const size_t length = Value.WideLength();
    // The view then points into the caller's buffer, which must outlive this object.
    if (reinterpret_cast<std::uintptr_t>(Value.Data) % alignof(char16_t) == 0) {
      FText = std::u16string_view(static_cast<const char16_t*>(Value.Data), length);
      return;
    }
    char16_t* copy = FInline.data();
    if (length > FInline.size()) {
      FHeap.resize(length);
      copy = FHeap.data();
    }
    // A byte copy works at any address, whereas reading char16_t through a misaligned pointer is
    // undefined behaviour.
    std::memcpy(copy, Value.Data, length * 2);
    FText = std::u16string_view(copy, length);
  }
  // The text may lie in the object itself.
  TWideText(const TWideText&) = delete;
  TWideText& operator=(const TWideText&) = delete;

  std::u16string_view Text() const { return FText; }

private:
  // Left uninitialised on purpose of the copy path alone: the units that FText covers are written
  // first, and the rest is not read.
  std::array<char16_t, 256> FInline;
  std::u16string FHeap;
  std::u16string_view FText;
};

int OrderWide(const TQDBValueView& Left, const TQDBValueView& Right, std::int32_t CompareLength, bool CaseInsensitive) {
  // Named locals, because the views passed to Compare may point into these objects and must stay
  // valid until it returns.
  const TWideText left(Left), right(Right);
  return plat::Collator::Instance().Compare(Prefix(left.Text(), CompareLength), Prefix(right.Text(), CompareLength),
                                            CaseInsensitive);
}

// Byte strings byte by byte; a shorter one that begins the other sorts first.
int OrderBytes(const TQDBValueView& Left, const TQDBValueView& Right, std::int32_t CompareLength) {
  // Byte strings have no terminator to measure by, so a negative (unknown) size has to stop here,
  // before it is turned into an unsigned length.
  if (Left.Size < 0 || Right.Size < 0) throw EQDBException(30140, "Value is Null");
  const std::string_view left = Prefix(std::string_view(Left.Bytes(), Left.Size), CompareLength);
  const std::string_view right = Prefix(std::string_view(Right.Bytes(), Right.Size), CompareLength);
  const int common = std::memcmp(left.data(), right.data(), std::min(left.size(), right.size()));
  // memcmp promises only a sign, so it is reduced to -1 or 1. When the shared part is equal the
  // lengths decide: "ab" against "abc" gives Order(2, 3), which is -1.
  return common != 0 ? (common < 0 ? -1 : 1) : Order(left.size(), right.size());
}

int OrderDateTimes(const TQDBValueView& Left, const TQDBValueView& Right) {
  const TQDBDateTime left = Left.Load<TQDBDateTime>(), right = Right.Load<TQDBDateTime>();
  const int byDate = Order(left.Date, right.Date);
  // The time counts only within the same day; a late time on an earlier day still sorts first.
  return byDate != 0 ? byDate : Order(left.Time, right.Time);
}

// Two values of the same type.
int OrderSameType(const TQDBValueView& Left, const TQDBValueView& Right, std::int32_t CompareLength,
                  bool CaseInsensitive) {
  // Each group of labels shares one reader, which is what lets a bftChar meet a bftVarchar here
  // without conversion.
  switch (Left.DataType) {
    case bftChar:
    case bftVarchar: return OrderAnsi(Left, Right, CompareLength, CaseInsensitive);
    case bftWideChar:
    case bftWideVarchar: return OrderWide(Left, Right, CompareLength, CaseInsensitive);
    case bftSignedInt8: return OrderOf<std::int8_t>(Left, Right);
    case bftSignedInt16: return OrderOf<std::int16_t>(Left, Right);
    case bftSignedInt32:
    case bftDate:
    case bftTime: return OrderOf<std::int32_t>(Left, Right);
    case bftSignedInt64: return OrderOf<std::int64_t>(Left, Right);
    case bftUnsignedInt8: return OrderOf<std::uint8_t>(Left, Right);
    case bftUnsignedInt16: return OrderOf<std::uint16_t>(Left, Right);
    case bftUnsignedInt32: return OrderOf<std::uint32_t>(Left, Right);
    case bftSingle: return OrderRealsOf<float>(Left, Right);
    case bftDouble:
    case bftCurrency: return OrderRealsOf<double>(Left, Right);
    case bftExtended: return OrderRealsOf<long double>(Left, Right);
    case bftDateTime: return OrderDateTimes(Left, Right);
    // Any nonzero word is true, so the words 1 and 2 must compare equal; ordering the raw words
    // would separate them.
    case bftLogical: return Order(Left.Load<std::uint16_t>() != 0, Right.Load<std::uint16_t>() != 0);
    case bftBytes:
    case bftVarBytes: return OrderBytes(Left, Right, CompareLength);
    // Two BLOBs do arrive here, since equal types skip conversion, and end in the error below.
    case bftUnknown:
    case bftBlob:
    case bftClob:
    case bftWideClob:
    case bftBFile: break;
  }
  throw EQDBException(30047, "Unknown DataType: '%s'", {GetBaseFieldTypeName(Left.DataType)});
}

bool IsAnsiString(TQDBBaseFieldType Type) { return Type == bftChar || Type == bftVarchar; }
bool IsClob(TQDBBaseFieldType Type) { return Type == bftClob || Type == bftWideClob; }

// Two sides that need no conversion: the same type, or strings of the same width
// (whose conversion would give the same text).
bool NeedsNoConversion(TQDBBaseFieldType Left, TQDBBaseFieldType Right) {
  // Two CLOBs of one type are sent through the conversion path because OrderSameType has no order
  // for CLOBs.
  if (Left == Right) return !IsClob(Left);
  return (IsAnsiString(Left) && IsAnsiString(Right)) ||
         (IsWideStringBaseFieldType(Left) && IsWideStringBaseFieldType(Right));
}

int OrderNotNull(const TQDBValueView& Left, const TQDBValueView& Right, std::int32_t CompareLength,
                 bool CaseInsensitive) {
  if (Left.Data == nullptr || Right.Data == nullptr) throw EQDBException(30140, "Value is Null");
  if (NeedsNoConversion(Left.DataType, Right.DataType))
    return OrderSameType(Left, Right, CompareLength, CaseInsensitive);

  // The order of the arguments follows the sides; the last one asks for the comparison rules.
  const TQDBBaseFieldType common = GetResultDataType(Left.DataType, Right.DataType, true);
  if (common == bftUnknown)
    throw EQDBException(30044, "Cannot compare Incompatible DataTypes: '%s' and '%s'",
                        {GetBaseFieldTypeName(Left.DataType), GetBaseFieldTypeName(Right.DataType)});
  // Declared outside the conditional expressions so that the converted bytes live until the
  // comparison is done; the views below point into them. A side already of the common type is used
  // in place, so a string meeting a date costs one conversion, that of the string.
  std::optional<TQDBConvertedValue> leftCopy, rightCopy;
  const TQDBValueView left = Left.DataType == common ? Left : leftCopy.emplace(Left, common).View();
  const TQDBValueView right = Right.DataType == common ? Right : rightCopy.emplace(Right, common).View();
  return OrderSameType(left, right, CompareLength, CaseInsensitive);
}

}  // namespace

// The null checks must come first, as OrderNotNull takes a missing data pointer for an error.
TQDBCompareResult CompareValues(const TQDBValueView& Left, const TQDBValueView& Right, std::int32_t CompareLength,
                                bool CaseInsensitive) {
  if (Left.IsNull) return Right.IsNull ? cmprBothNull : cmprLeftNull;
  if (Right.IsNull) return cmprRightNull;
  const int order = OrderNotNull(Left, Right, CompareLength, CaseInsensitive);
  // Only the sign of the order is used.
  return order < 0 ? cmprLower : (order > 0 ? cmprGreater : cmprEqual);
}

int CompareValuesOrder(const TQDBValueView& Left, const TQDBValueView& Right, std::int32_t CompareLength,
                       bool CaseInsensitive) {
  // Inside this branch at least one side is null, so equal flags can only mean that both are. The
  // result 0 therefore does not tell two nulls from two equal values; CompareValues does.
  if (Left.IsNull || Right.IsNull) return Left.IsNull == Right.IsNull ? 0 : (Left.IsNull ? -1 : 1);
  return OrderNotNull(Left, Right, CompareLength, CaseInsensitive);
}

}  // namespace qdb
