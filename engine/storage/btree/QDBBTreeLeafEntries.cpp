/*
 * Builds the sorted leaf entries for a new index. Add appends fixed-size entries to one byte
 * array, and Sort then fills an array of pointers into it and orders the pointers, leaving the
 * entries where they are. Sort tries the cheapest method first: packed integers, then a number
 * made from the first part's start, then plain comparison of entries. Entries must all be added
 * before Sort, since growing the byte array can move it and leave the pointers dangling.
 */
#include "engine/storage/btree/QDBBTreeLeafEntries.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/btree/QDBRecordKeyRef.h"
#include "platform/text/Collator.h"

namespace qdb {

namespace {

// The bits of a packed key part: the null flag and the value.
std::int32_t PackedBits(const TQDBKeyPart& Part) {
  // One bit for the null flag plus 32 or 64 for the value; 0 marks a type that cannot be packed.
  switch (Part.DataType) {
    case bftSignedInt32:
    case bftDate:
    case bftTime: return 33;
    case bftSignedInt64: return 65;
    default: return 0;
  }
}

constexpr std::int32_t kPackedReferenceBits = 48;

// An integer part's value (not null) as unsigned bits in its order: the sign bit flipped.
std::uint64_t OrderedBits(const TQDBKeyPart& Part, const std::uint8_t* Data) {
  // Flipping the sign bit puts negatives below positives: as 32 bits, -1 becomes 0x7FFFFFFF and 0
  // becomes 0x80000000.
  if (Part.DataType == bftSignedInt64)
    return std::uint64_t(GetLittleEndian<std::int64_t>(Data)) ^ (std::uint64_t{1} << 63);
  return std::uint64_t(std::uint32_t(GetLittleEndian<std::int32_t>(Data)) ^ 0x80000000u);
}

// A part as unsigned bits in its order: nulls first (flag 0); a descending part
// inverted whole.
TPackedEntry PackPart(const TQDBKeyPart& Part, const std::uint8_t* Key) {
  const std::uint8_t* value = Key + Part.OffsetInShortKeyBuffer;
  const std::int32_t bits = PackedBits(Part);
  TPackedEntry packed = 0;
  // A zero flag byte means that a value follows. A 32-bit 5 packs to 0x180000005, while a null
  // stays 0 whatever its value bytes hold.
  if (value[0] == 0) packed = (TPackedEntry{1} << (bits - 1)) | OrderedBits(Part, value + 1);
  // The mask keeps the inversion inside the part's own bits, or it would overwrite the parts
  // packed above it. A null becomes all ones and so sorts last.
  if (Part.Descending) packed = ~packed & ((TPackedEntry{1} << bits) - 1);
  return packed;
}

bool IsText(TQDBBaseFieldType Type) {
  return Type == bftChar || Type == bftVarchar || Type == bftWideChar || Type == bftWideVarchar;
}

constexpr std::int32_t kPrefixBytes = 16;

// The start of a key part as an unsigned number in the tree's order: a byte for the
// null flag (nulls first), then the first bytes of a text's collation key or an
// integer big-endian with its sign bit flipped; a descending part inverted whole.
// Parts whose numbers differ order as the numbers; equal numbers tell nothing.
TPackedEntry PartPrefix(const TQDBKeyPart& Part, const std::uint8_t* Value, std::int32_t Width) {
  // Sixteen bytes fill the 128 bits of the result. The zero fill gives nulls the lowest number and
  // pads values that use fewer bytes.
  std::uint8_t bytes[kPrefixBytes] = {};
  if (Value[0] == 0) {
    bytes[0] = 1;
    const std::uint8_t* data = Value + 1;
    std::uint8_t* rest = bytes + 1;
    const plat::Collator& collator = plat::Collator::Instance();
    if (Part.DataType == bftChar || Part.DataType == bftVarchar) {
      const auto* chars = reinterpret_cast<const char*>(data);
      // A value that fills the whole width may have no terminating zero, so the length is bounded
      // by the width.
      collator.SortKeyPrefix(std::string_view(chars, ::strnlen(chars, std::size_t(Width))), Part.CaseInsensitive, rest,
                             kPrefixBytes - 1);
    } else if (IsText(Part.DataType)) {
      std::u16string text;
      for (std::int32_t i = 0; i + 1 < Width; i += 2) {
        // UTF-16 units are put together from little-endian bytes, which also avoids reading
        // through a possibly misaligned pointer.
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
      }
      collator.SortKeyPrefix(text, Part.CaseInsensitive, rest, kPrefixBytes - 1);
    } else {
      const std::uint64_t number = OrderedBits(Part, data);
      // The highest byte goes first: a 32-bit 1 has the ordered bits 0x80000001 and is written as
      // 80 00 00 01.
      for (int shift = Part.DataType == bftSignedInt64 ? 56 : 24, i = 0; shift >= 0; shift -= 8, ++i)
        rest[i] = std::uint8_t(number >> shift);
    }
  }
  TPackedEntry prefix = 0;
  // The cast cuts the inverted byte back to 8 bits; ~byte alone is a negative int whose sign bits
  // would flood the 128-bit number.
  for (std::uint8_t byte : bytes) prefix = (prefix << 8) | (Part.Descending ? std::uint8_t(~byte) : byte);
  return prefix;
}

// Below this many numbers a comparison sort is as fast as the radix sort.
constexpr std::size_t kRadixSortMinCount = 2048;
constexpr std::int32_t kDigitBits = 11;

// Sorts numbers that fit in their low Bits bits ascending, by digits of
// kDigitBits from the least significant on; a digit the numbers all share is skipped.
void RadixSort(TSortArray<std::uint64_t>& Numbers, std::int32_t Bits) {
  if (Numbers.size() < kRadixSortMinCount) {
    std::sort(Numbers.begin(), Numbers.end());
    return;
  }
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  TSortArray<std::uint64_t> sorted(Numbers.size());
  // Each pass keeps the order of numbers with equal digits, so the work of the lower digits
  // survives. For 53 bits the shifts are 0, 11, 22, 33 and 44.
  for (std::int32_t shift = 0; shift < Bits; shift += kDigitBits) {
    std::vector<std::size_t> starts(kDigits, 0);
    for (const std::uint64_t number : Numbers) ++starts[(number >> shift) & (kDigits - 1)];
    // A bucket that holds the full count means one shared digit. The array is not empty here, so
    // an empty bucket cannot match by accident.
    if (std::find(starts.begin(), starts.end(), Numbers.size()) != starts.end()) continue;
    std::size_t start = 0;
    // Turns the counts into starting places: 3, 0, 2 become 0, 3, 3.
    for (std::size_t& count : starts) start += std::exchange(count, start);
    for (const std::uint64_t number : Numbers) sorted[starts[(number >> shift) & (kDigits - 1)]++] = number;
    // After the swap Numbers holds the latest pass, so a skipped digit needs no copying.
    Numbers.swap(sorted);
  }
}

std::int32_t EntrySizeOf(const TQDBRecordKeyRef& KeyRef) {
  return KeyRef.ShortKeySize() + KeyRef.ReferenceSize() + (KeyRef.HasTruncatedParts() ? KeyRef.FullKeySize() : 0);
}

}  // namespace

TQDBBTreeLeafEntries::TQDBBTreeLeafEntries(TQDBRecordKeyRef& KeyRef, std::int64_t ExpectedCount)
    : FKeyRef(KeyRef), FEntrySize(EntrySizeOf(KeyRef)) {
  // A negative estimate counts as zero. The estimate only reserves room, and Add grows the array
  // past it.
  FBytes.reserve(std::size_t(std::max<std::int64_t>(ExpectedCount, 0) * FEntrySize));
}

std::int64_t TQDBBTreeLeafEntries::BytesFor(const TQDBRecordKeyRef& KeyRef, std::int64_t RecordCount) {
  // Counts the entry and its pointer in FOrder: a 5-byte key with a 6-byte reference and an 8-byte
  // pointer takes 19 bytes.
  return RecordCount * (EntrySizeOf(KeyRef) + std::int64_t(sizeof(const std::uint8_t*)));
}

void TQDBBTreeLeafEntries::Add(const std::uint8_t* RecordBuffer, const std::uint8_t* Reference) {
  const std::size_t at = FBytes.size();
  FBytes.resize(at + std::size_t(FEntrySize));
  // The address is taken after the resize, which may have moved the array.
  std::uint8_t* entry = FBytes.data() + at;
  FKeyRef.MakeShortKeyFromRecordBuffer(RecordBuffer, entry);
  std::memcpy(entry + FKeyRef.ShortKeySize(), Reference, FKeyRef.ReferenceSize());
  if (FKeyRef.HasTruncatedParts())
    FKeyRef.MakeFullKeyFromRecordBuffer(RecordBuffer, entry + FKeyRef.ShortKeySize() + FKeyRef.ReferenceSize());
}

int TQDBBTreeLeafEntries::CompareKeys(const std::uint8_t* Entry1, const std::uint8_t* Entry2) const {
  if (!FKeyRef.HasTruncatedParts()) return FKeyRef.CompareShortKeys(Entry1, Entry2, false, -1, nullptr, nullptr);
  const std::int32_t fullKey = FKeyRef.ShortKeySize() + FKeyRef.ReferenceSize();
  return FKeyRef.CompareFullKeys(Entry1 + fullKey, Entry2 + fullKey);
}

TPackedEntry TQDBBTreeLeafEntries::PackedKey(const std::uint8_t* Entry) const {
  TPackedEntry key = 0;
  // Earlier parts end up in the higher bits and so decide first, as in a comparison part by part.
  for (const TQDBKeyPart& part : FKeyRef.Parts) key = (key << PackedBits(part)) | PackPart(part, Entry);
  return key;
}

std::uint64_t TQDBBTreeLeafEntries::PackedReference(const std::uint8_t* Entry) const {
  const std::int32_t keySize = FKeyRef.ShortKeySize();
  // CompareReferences treats page numbers as signed, hence the flipped sign bit. Page 2, item 3
  // gives 0x800000020003.
  const std::uint32_t pageNo = std::uint32_t(GetLittleEndian<std::int32_t>(Entry + keySize)) ^ 0x80000000u;
  return (std::uint64_t{pageNo} << 16) | GetLittleEndian<std::uint16_t>(Entry + keySize + 4);
}

bool TQDBBTreeLeafEntries::SortPacked() {
  std::int32_t keyBits = 0;
  for (const TQDBKeyPart& part : FKeyRef.Parts) {
    if (PackedBits(part) == 0) return false;
    keyBits += PackedBits(part);
  }
  // Two 32-bit parts need 66 + 48 = 114 bits and fit; three need 99 + 48 = 147 and do not. The
  // reference must have the 6-byte form that PackedReference reads.
  if (keyBits + kPackedReferenceBits > 128 || FKeyRef.ReferenceSize() != 6) return false;
  if (SortPackedByPlace(keyBits)) return true;
  TSortArray<std::pair<TPackedEntry, const std::uint8_t*>> packed(FOrder.size());
  for (std::size_t i = 0; i < FOrder.size(); ++i)
    packed[i] = {(PackedKey(FOrder[i]) << kPackedReferenceBits) | PackedReference(FOrder[i]), FOrder[i]};
  std::sort(packed.begin(), packed.end(),
            [](const auto& Left, const auto& Right) { return Left.first < Right.first; });
  for (std::size_t i = 0; i < packed.size(); ++i) FOrder[i] = packed[i].second;
  return true;
}

bool TQDBBTreeLeafEntries::SortPackedByPlace(std::int32_t KeyBits) {
  // Finds the bits that number the places: 1,000,000 entries need 20, which with a 33-bit key
  // makes 53. A 64-bit integer part takes 65 bits and is turned away below.
  std::int32_t placeBits = 1;
  while (placeBits < 64 && (std::uint64_t{1} << placeBits) < FOrder.size()) ++placeBits;
  if (KeyBits + placeBits > 64) return false;
  // The place can stand in for the reference in breaking ties only if both ascend together, so a
  // single step that does not ascend rules this method out.
  for (std::size_t i = 1; i < FOrder.size(); ++i)
    if (PackedReference(FOrder[i - 1]) >= PackedReference(FOrder[i])) return false;
  TSortArray<std::uint64_t> packed(FOrder.size());
  for (std::size_t i = 0; i < FOrder.size(); ++i) packed[i] = (std::uint64_t(PackedKey(FOrder[i])) << placeBits) | i;
  RadixSort(packed, KeyBits + placeBits);
  const std::uint64_t placeMask = (std::uint64_t{1} << placeBits) - 1;
  for (std::size_t i = 0; i < packed.size(); ++i)
    FOrder[i] = FBytes.data() + (packed[i] & placeMask) * std::size_t(FEntrySize);
  return true;
}

const std::uint8_t* TQDBBTreeLeafEntries::WholeKey(const std::uint8_t* Entry) const {
  return FKeyRef.HasTruncatedParts() ? Entry + FKeyRef.ShortKeySize() + FKeyRef.ReferenceSize() : Entry;
}

// The reference decides between equal keys, so entries with different references get a definite
// order.
bool TQDBBTreeLeafEntries::EntryBefore(const std::uint8_t* Left, const std::uint8_t* Right) const {
  const int c = CompareKeys(Left, Right);
  if (c != 0) return c < 0;
  return TQDBBTreeKeyRef::CompareReferences(Left + FKeyRef.ShortKeySize(), Right + FKeyRef.ShortKeySize(),
                                            FKeyRef.ReferenceSize()) < 0;
}

bool TQDBBTreeLeafEntries::SortByFirstPartPrefix() {
  if (FKeyRef.Parts.empty()) return false;
  const TQDBKeyPart& first = FKeyRef.Parts.front();
  if (!IsText(first.DataType) && PackedBits(first) == 0) return false;
  const bool whole = FKeyRef.HasTruncatedParts();
  const std::int32_t offset = whole ? first.OffsetInFullKeyBuffer : first.OffsetInShortKeyBuffer;
  // The size includes the null flag byte, which PartPrefix reads separately from the value bytes.
  const std::int32_t width = (whole ? first.FullSize : first.ShortSize) - 1;
  TSortArray<std::pair<TPackedEntry, const std::uint8_t*>> keyed(FOrder.size());
  for (std::size_t i = 0; i < FOrder.size(); ++i)
    keyed[i] = {PartPrefix(first, WholeKey(FOrder[i]) + offset, width), FOrder[i]};
  std::sort(keyed.begin(), keyed.end(), [&](const auto& Left, const auto& Right) {
    // Most of the sort can be settled by numbers held in the array itself, without reaching into
    // the entries; equal numbers say nothing and need the whole comparison.
    if (Left.first != Right.first) return Left.first < Right.first;
    return EntryBefore(Left.second, Right.second);
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) FOrder[i] = keyed[i].second;
  return true;
}

void TQDBBTreeLeafEntries::Sort() {
  const std::size_t count = FBytes.size() / std::size_t(FEntrySize);
  FOrder.resize(count);
  for (std::size_t i = 0; i < count; ++i) FOrder[i] = FBytes.data() + i * std::size_t(FEntrySize);
  // A method that returns false has not touched FOrder, so the next one starts from the order of
  // adding.
  if (SortPacked() || SortByFirstPartPrefix()) return;
  std::sort(FOrder.begin(), FOrder.end(),
            [&](const std::uint8_t* Left, const std::uint8_t* Right) { return EntryBefore(Left, Right); });
}

bool TQDBBTreeLeafEntries::HasEqualKeys() const {
  // Sorting has put equal keys next to each other, so comparing neighbours is enough. With fewer
  // than two entries the answer is false.
  for (std::size_t i = 1; i < FOrder.size(); ++i)
    if (CompareKeys(FOrder[i - 1], FOrder[i]) == 0) return true;
  return false;
}

}  // namespace qdb
