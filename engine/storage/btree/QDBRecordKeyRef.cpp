/*
 * Builds B-tree keys from the indexed columns of a record and puts them in order. Assign lays the
 * parts out one after another, so it must run before any key is made; the key builders then write
 * each part's flag and value at those offsets. Comparison goes column by column, and the first
 * difference decides. When a cut column ties, the records behind the entries can be read through
 * the record source and compared by their whole values. The remembered record buffer, the compare
 * lengths and the base-letter switch outlive a call, so a comparison answers for the record and
 * mode set last.
 */
#include "engine/storage/btree/QDBRecordKeyRef.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/containers/BufferBits.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/values/QDBCompareValues.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/tables/QDBRecordSource.h"
#include "platform/text/Collator.h"

namespace qdb {

namespace {

bool IsAnsiText(TQDBBaseFieldType Type) { return Type == bftChar || Type == bftVarchar; }
bool IsWideText(TQDBBaseFieldType Type) { return Type == bftWideChar || Type == bftWideVarchar; }
bool IsByteString(TQDBBaseFieldType Type) { return Type == bftBytes || Type == bftVarBytes; }

// Bytes of a part's value that a short key holds: whole UTF-16 units of wide text, so
// that the value stays terminated by the zero bytes after it.
std::int32_t ShortValueBytes(const TQDBKeyPart& Part) {
  // A column cut to 7 bytes has ShortSize 10 and AddedSize 2, which gives 7 here and 6 for wide
  // text; the odd seventh byte then stays zero in the key.
  const std::int32_t bytes = Part.ShortSize - Part.AddedSize - 1;
  return IsWideText(Part.DataType) ? bytes & ~1 : bytes;
}

// The value of a part in a key: a byte string takes only its value bytes, text and
// fixed-size values the whole width (text ends at its zero).
TQDBValueView PartValue(const TQDBKeyPart& Part, const std::uint8_t* Part0, std::int32_t Width) {
  return {Part0 + 1, Width, Part.DataType, Part0[0] != 0};
}

template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The width of an integer value as a key holds it, 0 for any other type.
std::int32_t IntegerWidth(TQDBBaseFieldType Type) {
  // Zero doubles as the sign that a type must not take the integer shortcut; Assign tests for it.
  // Dates and times count as four-byte integers.
  switch (Type) {
    case bftSignedInt8:
    case bftUnsignedInt8: return 1;
    case bftSignedInt16:
    case bftUnsignedInt16: return 2;
    case bftSignedInt32:
    case bftUnsignedInt32:
    case bftDate:
    case bftTime: return 4;
    case bftSignedInt64: return 8;
    default: return 0;
  }
}

template <class T>
int OrderOfStored(const std::uint8_t* Value1, const std::uint8_t* Value2) {
  T a, b;
  // A value follows a one-byte flag and may be misaligned for T, so it is copied out instead of
  // being read through a cast pointer.
  std::memcpy(&a, Value1, sizeof(T));
  std::memcpy(&b, Value2, sizeof(T));
  return Order(a, b);
}

// Two integer values of Type as a key holds them, in the order CompareValuesOrder gives.
int OrderOfStoredIntegers(TQDBBaseFieldType Type, const std::uint8_t* Value1, const std::uint8_t* Value2) {
  switch (Type) {
    case bftSignedInt8: return OrderOfStored<std::int8_t>(Value1, Value2);
    case bftUnsignedInt8: return OrderOfStored<std::uint8_t>(Value1, Value2);
    case bftSignedInt16: return OrderOfStored<std::int16_t>(Value1, Value2);
    case bftUnsignedInt16: return OrderOfStored<std::uint16_t>(Value1, Value2);
    case bftUnsignedInt32: return OrderOfStored<std::uint32_t>(Value1, Value2);
    case bftSignedInt64: return OrderOfStored<std::int64_t>(Value1, Value2);
    // Dates and times arrive here together with the signed 32-bit type. Types without an integer
    // width do not come this way, because FIntegerKey is false for them.
    default: return OrderOfStored<std::int32_t>(Value1, Value2);
  }
}

// The text of a cut part of a short key, up to its end or the cut.
std::u16string CutWideText(const TQDBKeyPart& Part, const std::uint8_t* Value) {
  std::u16string text;
  for (std::int32_t i = 0; i + 1 < ShortValueBytes(Part); i += 2) {
    // The unit is put together from single bytes, low byte first, so the key needs no two-byte
    // alignment.
    const char16_t unit = char16_t(Value[i] | (Value[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// Whether two texts surely differ in their base letters: at their first difference
// stand two Latin letters or digits that differ beyond case (no contraction or
// ignorable character joins these in the collation).
template <class Char>
bool DifferInBaseLetters(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // When one text is the beginning of the other there is no differing pair to judge, so the
  // question is left to the collator.
  if (i == a.size() || i == b.size()) return false;
  const auto base = [](Char c) -> int {
    if (c >= '0' && c <= '9') return int(c);
    if (c >= 'a' && c <= 'z') return int(c);
    if (c >= 'A' && c <= 'Z') return int(c) - 'A' + 'a';
    return -1;
  };
  // False means undecided, not equal: "abc" and "aBd" first differ at b and B, which share a base
  // letter, and the later c and d are not looked at.
  return base(a[i]) >= 0 && base(b[i]) >= 0 && base(a[i]) != base(b[i]);
}

// Whether the cut texts of two short keys have the same base letters.
bool SameBaseLetters(const TQDBKeyPart& Part, const std::uint8_t* Value1, const std::uint8_t* Value2) {
  const plat::Collator& collator = plat::Collator::Instance();
  if (IsWideText(Part.DataType)) {
    const std::u16string text1 = CutWideText(Part, Value1), text2 = CutWideText(Part, Value2);
    // The letter test comes first because a sure difference spares the collator call.
    return !DifferInBaseLetters<char16_t>(text1, text2) && collator.ComparePrimary(text1, text2) == 0;
  }
  const auto text = [&](const std::uint8_t* Value) {
    const auto* chars = reinterpret_cast<const char*>(Value);
    return std::string_view(chars, ::strnlen(chars, ShortValueBytes(Part)));
  };
  return !DifferInBaseLetters(text(Value1), text(Value2)) && collator.ComparePrimary(text(Value1), text(Value2)) == 0;
}

// A record buffer from the engine memory manager, released when it goes.
class TRecordBuffer {
public:
  explicit TRecordBuffer(std::int32_t Size)
      : FBuffer(static_cast<std::uint8_t*>(MemoryManager.AllocMem(std::max(Size, 1)))) {}
  // A copy would free the same block a second time.
  TRecordBuffer(const TRecordBuffer&) = delete;
  TRecordBuffer& operator=(const TRecordBuffer&) = delete;
  ~TRecordBuffer() { MemoryManager.FreeAndNillMem(FBuffer); }
  std::uint8_t* Get() const { return FBuffer; }

private:
  std::uint8_t* FBuffer;
};

}  // namespace

void TQDBRecordKeyRef::SetKeyPartCount(std::int32_t Value) {
  TQDBBTreeKeyRef::SetKeyPartCount(Value);
  // -1 stands for comparing the whole value. The integer shortcut stays off until Assign has
  // looked at the new parts.
  FCompareLengths.assign(Value, -1);
  FIntegerKey = false;
}

void TQDBRecordKeyRef::Assign(const TQDBIndexDef& IndexDef, TQDBRecordSource* RecordSource) {
  LRecordSource = RecordSource;
  FIndexName = IndexDef.Name();
  SetKeyPartCount(IndexDef.ColumnCount());
  // The comparison loops run up to this count, so after Assign every column of the index takes
  // part.
  FCompareFieldCount = PartCount();
  FShortKeySize = FFullKeySize = 0;
  if (RecordSource == nullptr) throw EQDBException(20044, "Pointer is nil");
  const TQDBFieldDefs& fields = RecordSource->FieldDefs();
  for (std::int32_t i = 0; i < PartCount(); ++i) {
    const TQDBIndexColumn& column = IndexDef.GetColumn(i);
    const std::int32_t fieldNo = fields.GetDefNumberByName(column.FieldName);
    if (fieldNo < 0) throw EQDBException(20043, "Cannot find index field '%s'", {column.FieldName});
    const TQDBFieldDef& field = fields.GetFieldDef(fieldNo);
    if (IsBlobBaseFieldType(field.BaseFieldType()))
      throw EQDBException(20295,
                          "Cannot index BLOB field '%s'. Direct indexing of BLOB fields is not supported yet, please "
                          "use CAST(blob_field, string) function to convert BLOB field to a string expression before "
                          "indexing.",
                          {column.FieldName});
    TQDBKeyPart& part = Parts[i];
    // Offsets are the sums so far: two four-byte integer columns become parts of 5 bytes at
    // offsets 0 and 5, in a key of 10 bytes.
    part.OffsetInShortKeyBuffer = FShortKeySize;
    part.OffsetInFullKeyBuffer = FFullKeySize;
    part.OffsetInRecordBuffer = field.MemoryOffset();
    part.FieldNo = fieldNo;
    part.DataType = field.BaseFieldType();
    part.Descending = column.Descending;
    part.CaseInsensitive = column.CaseInsensitive;
    const std::int32_t memorySize = field.MemoryDataSize();
    // Only text and byte strings are cut, and only to a positive size below their own.
    const bool truncated = (IsAnsiText(part.DataType) || IsWideText(part.DataType) || IsByteString(part.DataType)) &&
                           column.MaxIndexedSize > 0 && column.MaxIndexedSize < memorySize;
    // A 100-byte text column cut to 20 takes 23 bytes in the short key (flag, 20 value bytes, two
    // zeros) and 101 in the full key; uncut it takes 101 in both.
    part.ShortSize = truncated ? column.MaxIndexedSize + 3 : memorySize + 1;
    part.AddedSize = truncated ? 2 : 0;
    part.FullSize = memorySize + 1;
    FShortKeySize += part.ShortSize;
    FFullKeySize += part.FullSize;
  }
  // A single column of another type turns the shortcut off for the whole key. A four-byte integer
  // passes with ShortSize 5, as 5 - 1 equals its width.
  FIntegerKey = std::all_of(Parts.begin(), Parts.end(), [](const TQDBKeyPart& Part) {
    return IntegerWidth(Part.DataType) != 0 && IntegerWidth(Part.DataType) == Part.ShortSize - 1;
  });
}

void TQDBRecordKeyRef::MakeShortKeyFromRecordBuffer(const std::uint8_t* RecordBuffer, std::uint8_t* KeyBuffer) {
  // Only the pointer is kept. CompareByFullKeys reads this buffer again when the first side has no
  // reference, so it must stay alive and unchanged during the comparisons that follow.
  LRecordBuffer = RecordBuffer;
  for (const TQDBKeyPart& part : Parts) {
    std::uint8_t* key = KeyBuffer + part.OffsetInShortKeyBuffer;
    // Clearing the part first gives a NULL a zero value behind its flag, and gives a cut text the
    // zeros that end it.
    std::memset(key, 0, part.ShortSize);
    if (GetBufferBit(part.FieldNo, RecordBuffer))
      key[0] = 1;
    else
      std::memcpy(key + 1, RecordBuffer + part.OffsetInRecordBuffer, ShortValueBytes(part));
  }
}

// Leaves LRecordBuffer alone, so building the full key of a stored record does not displace the
// record being searched for.
void TQDBRecordKeyRef::MakeFullKeyFromRecordBuffer(const std::uint8_t* RecordBuffer, std::uint8_t* KeyBuffer) const {
  for (const TQDBKeyPart& part : Parts) {
    std::uint8_t* key = KeyBuffer + part.OffsetInFullKeyBuffer;
    std::memset(key, 0, part.FullSize);
    if (GetBufferBit(part.FieldNo, RecordBuffer))
      key[0] = 1;
    else
      std::memcpy(key + 1, RecordBuffer + part.OffsetInRecordBuffer, part.FullSize - 1);
  }
}

void TQDBRecordKeyRef::MakeFullKeyFromRecordID(const std::uint8_t* Reference, std::uint8_t* KeyBuffer,
                                               std::int32_t SessionID) {
  TRecordBuffer record(LRecordSource->FieldDefs().GetMemoryRecordBufferSize());
  // The reference is read as six bytes: a signed 32-bit number, then an unsigned 16-bit one at
  // offset 4.
  const TQDBPageItemID recordID{GetLittleEndian<std::int32_t>(Reference),
                                GetLittleEndian<std::uint16_t>(Reference + 4)};
  if (!LRecordSource->ReadRecord(SessionID, recordID, record.Get()))
    throw EQDBException(20170, "Cannot retrieve record for index");
  MakeFullKeyFromRecordBuffer(record.Get(), KeyBuffer);
}

void TQDBRecordKeyRef::SetPartialCompare(const std::uint8_t* RecordBuffer, bool PartialCompare) {
  for (std::int32_t i = 0; i < PartCount(); ++i) {
    const TQDBKeyPart& part = Parts[i];
    // Each call starts every column at -1, so passing false returns to whole values. NULLs and
    // columns other than text keep -1 in partial mode as well.
    FCompareLengths[i] = -1;
    if (!PartialCompare || GetBufferBit(part.FieldNo, RecordBuffer)) continue;
    const TQDBValueView value{RecordBuffer + part.OffsetInRecordBuffer, part.FullSize - 1, part.DataType, false};
    if (IsAnsiText(part.DataType))
      FCompareLengths[i] = std::int32_t(value.AnsiText().size());
    else if (IsWideText(part.DataType))
      FCompareLengths[i] = std::int32_t(value.WideLength());
  }
}

bool TQDBRecordKeyRef::IsPartialCompare() const {
  // A length of 0, which an empty text gives, counts as partial too; only negative lengths mean
  // the whole value.
  return std::any_of(FCompareLengths.begin(), FCompareLengths.end(), [](std::int32_t l) { return l >= 0; });
}

bool TQDBRecordKeyRef::FillsTruncatedWidth(const TQDBKeyPart& Part, const std::uint8_t* KeyBuffer) {
  const std::uint8_t* value = KeyBuffer + Part.OffsetInShortKeyBuffer + 1;
  const std::int32_t bytes = ShortValueBytes(Part);
  // A zero inside the width shows that the key holds the whole value: cut to 4 bytes, "abc" has
  // its zero at index 3, while "abcd" has none and may go on in the record.
  if (IsAnsiText(Part.DataType)) return std::memchr(value, 0, bytes) == nullptr;
  if (IsWideText(Part.DataType)) {
    // Both bytes of a unit must be zero, because a single zero byte is normal in wide text: the
    // letter a is stored as 0x61, 0x00.
    for (std::int32_t i = 0; i + 1 < bytes; i += 2)
      if (value[i] == 0 && value[i + 1] == 0) return false;
    return true;
  }
  return true;  // a byte string has no terminator: it may always go on
}

int TQDBRecordKeyRef::ComparePart(std::int32_t PartNo, const TQDBValueView& Value1, const TQDBValueView& Value2,
                                  std::int32_t CompareLength) const {
  const TQDBKeyPart& part = Parts[PartNo];
  // The integers of most keys, compared here as CompareValuesOrder would.
  if (!Value1.IsNull && !Value2.IsNull) {
    if (part.DataType == bftSignedInt32) return Order(Value1.Load<std::int32_t>(), Value2.Load<std::int32_t>());
    if (part.DataType == bftSignedInt64) return Order(Value1.Load<std::int64_t>(), Value2.Load<std::int64_t>());
  }
  const bool text = IsAnsiText(part.DataType) || IsWideText(part.DataType);
  // The base-letter rule needs a prefix length, a text column and two values that are not NULL.
  // Everything else, the ordering of NULLs included, is left to the general comparison.
  if (!FPrefixByBaseLetters || CompareLength < 0 || !text || Value1.IsNull || Value2.IsNull)
    return CompareValuesOrder(Value1, Value2, CompareLength, part.CaseInsensitive);
  // CaseInsensitive plays no part from here on, since a primary comparison weighs neither case nor
  // accents.
  const plat::Collator& collator = plat::Collator::Instance();
  if (IsAnsiText(part.DataType))
    return collator.ComparePrimary(Value1.AnsiText().substr(0, CompareLength),
                                   Value2.AnsiText().substr(0, CompareLength));
  const auto prefix = [CompareLength](const TQDBValueView& Value) {
    // The length is capped because the value may be shorter than the prefix. Copying into a string
    // also gives the collator properly aligned units.
    std::u16string text(std::min<std::size_t>(Value.WideLength(), CompareLength), u'\0');
    std::memcpy(text.data(), Value.Data, text.size() * 2);
    return text;
  };
  return collator.ComparePrimary(prefix(Value1), prefix(Value2));
}

int TQDBRecordKeyRef::CompareByFullKeys(std::int32_t SessionID, const std::uint8_t* Reference1,
                                        const std::uint8_t* Reference2) {
  TQDBKeyBuffer full1(AllocFullKeyBuffer()), full2(AllocFullKeyBuffer());
  // Without a first reference, the first side is the record last passed to
  // MakeShortKeyFromRecordBuffer, which need not be stored yet. Each side that has a reference
  // costs a record read.
  if (Reference1 != nullptr)
    MakeFullKeyFromRecordID(Reference1, full1.Get(), SessionID);
  else
    MakeFullKeyFromRecordBuffer(LRecordBuffer, full1.Get());
  MakeFullKeyFromRecordID(Reference2, full2.Get(), SessionID);
  // The columns are compared again from the first one, with their directions applied, so the
  // caller returns this result without negating it.
  return CompareFullKeys(full1.Get(), full2.Get());
}

int TQDBRecordKeyRef::CompareIntegerKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2) const {
  for (std::int32_t i = 0; i < FCompareFieldCount; ++i) {
    const TQDBKeyPart& part = Parts[i];
    const std::uint8_t* part1 = KeyBuffer1 + part.OffsetInShortKeyBuffer;
    const std::uint8_t* part2 = KeyBuffer2 + part.OffsetInShortKeyBuffer;
    // A NULL sorts before every value and two NULLs tie, so the value bytes behind a set flag are
    // never compared.
    const bool null1 = part1[0] != 0, null2 = part2[0] != 0;
    int c;
    if (null1 || null2)
      c = null1 == null2 ? 0 : (null1 ? -1 : 1);
    else
      c = OrderOfStoredIntegers(part.DataType, part1 + 1, part2 + 1);
    // The sign is turned for NULLs as well, so a descending column puts them last.
    if (c != 0) return part.Descending ? -c : c;
  }
  return 0;
}

int TQDBRecordKeyRef::CompareShortKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2,
                                       bool MayUseFullKeys, std::int32_t SessionID, const std::uint8_t* Reference1,
                                       const std::uint8_t* Reference2) {
  // Nothing is cut in an integer key, so no tie needs a record and the references go unused.
  if (FIntegerKey) return CompareIntegerKeys(KeyBuffer1, KeyBuffer2);
  for (std::int32_t i = 0; i < FCompareFieldCount; ++i) {
    const TQDBKeyPart& part = Parts[i];
    // A byte string is given only its value bytes, as the zeros after the cut would otherwise
    // count as data; text stops at its zero anyway.
    const std::int32_t width = IsByteString(part.DataType) ? ShortValueBytes(part) : part.ShortSize - 1;
    const std::int32_t length =
        FCompareLengths[i] < 0 ? -1 : std::min(FCompareLengths[i], part.ShortSize - part.AddedSize);
    const std::uint8_t* part1 = KeyBuffer1 + part.OffsetInShortKeyBuffer;
    const std::uint8_t* part2 = KeyBuffer2 + part.OffsetInShortKeyBuffer;
    // In a case-sensitive column cut to 3 bytes, "abcx" and "Abca" are held as "abc" and "Abc",
    // which differ in case alone and put abc first. The whole values differ in a base letter and
    // sort the other way round, so the check below turns c back into a tie.
    int c = ComparePart(i, PartValue(part, part1, width), PartValue(part, part2, width), length);
    // Text cut to its width that differs only in case or accents may sort the other
    // way once the rest of a value counts (the collation weighs letters first): unless
    // both values end inside the width, that is a tie for the whole values to settle.
    if (c != 0 && part.AddedSize != 0 && length < 0 && !IsByteString(part.DataType) && part1[0] == 0 &&
        part2[0] == 0 && (FillsTruncatedWidth(part, KeyBuffer1) || FillsTruncatedWidth(part, KeyBuffer2)) &&
        SameBaseLetters(part, part1 + 1, part2 + 1))
      c = 0;
    if (c == 0 && part.AddedSize != 0) {
      // Without leave to read records the comparison ends at the tie. Going on to later columns
      // could give an order that the whole values of this one contradict.
      if (!MayUseFullKeys) return 0;
      const bool haveFirstRecord = Reference1 != nullptr || LRecordBuffer != nullptr;
      // Records are read only when both sides can be found and the first key's value reaches the
      // cut. Otherwise the tie stands and the next column decides.
      if (Reference2 != nullptr && haveFirstRecord && FillsTruncatedWidth(part, KeyBuffer1))
        return CompareByFullKeys(SessionID, Reference1, Reference2);
      continue;
    }
    if (c != 0) return part.Descending ? -c : c;
  }
  return 0;
}

// Whole values need no tie rule, so a plain loop is enough. Compare lengths and the base-letter
// mode still apply, because the parts go through ComparePart here too.
int TQDBRecordKeyRef::CompareFullKeys(const std::uint8_t* KeyBuffer1, const std::uint8_t* KeyBuffer2) {
  for (std::int32_t i = 0; i < FCompareFieldCount; ++i) {
    const TQDBKeyPart& part = Parts[i];
    const int c = ComparePart(i, PartValue(part, KeyBuffer1 + part.OffsetInFullKeyBuffer, part.FullSize - 1),
                              PartValue(part, KeyBuffer2 + part.OffsetInFullKeyBuffer, part.FullSize - 1),
                              FCompareLengths[i]);
    if (c != 0) return part.Descending ? -c : c;
  }
  return 0;
}

}  // namespace qdb
