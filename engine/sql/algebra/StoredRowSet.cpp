/*
 * Drops repeated rows by comparing an encoded string of their chosen fields. Insert encodes the
 * record into FRow, grows the slot table if needed, and probes it by hash. A new row's string goes
 * to the end of FKept, with its end offset and hash in FEnds and FHashes at the same index. These
 * three must grow together, since slots refer to rows by that index.
 */
#include "engine/sql/algebra/StoredRowSet.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "platform/text/Collator.h"

namespace qdb {

namespace {

bool IsText(TQDBBaseFieldType Type) {
  return Type == bftChar || Type == bftVarchar || Type == bftWideChar || Type == bftWideVarchar;
}

// The length in front keeps neighbouring texts apart: without it, keys "a","bc" and "ab","c" would
// both become "abc".
void AppendKey(std::string& Row, const std::string& Key) {
  const auto length = static_cast<std::uint32_t>(Key.size());
  Row.append(reinterpret_cast<const char*>(&length), sizeof length);
  Row += Key;
}

}  // namespace

bool TQDBStoredRowSet::ComparesType(TQDBBaseFieldType Type) {
  switch (Type) {
    case bftChar:
    case bftVarchar:
    case bftWideChar:
    case bftWideVarchar:
    case bftSignedInt8:
    case bftSignedInt16:
    case bftSignedInt32:
    case bftSignedInt64:
    case bftUnsignedInt8:
    case bftUnsignedInt16:
    case bftUnsignedInt32:
    case bftDate:
    case bftTime:
    case bftDateTime:
    case bftLogical: return true;
    default: return false;
  }
}

TQDBStoredRowSet::TQDBStoredRowSet(const TQDBFieldDefs& Defs, std::vector<std::int32_t> FieldNos)
    : FDefs(Defs), FFieldNos(std::move(FieldNos)) {}

void TQDBStoredRowSet::Encode(const std::uint8_t* Record) {
  FRow.clear();
  const plat::Collator& collator = plat::Collator::Instance();
  TQDBVariant text;
  for (std::int32_t fieldNo : FFieldNos) {
    if (IsFieldNull(Record, fieldNo)) {
      FRow.push_back('\0');
      continue;
    }
    // The flag byte separates a null from a stored value, whatever bytes the field's data holds.
    FRow.push_back('\1');
    const TQDBFieldDef& field = FDefs.GetFieldDef(fieldNo);
    const std::uint8_t* data = Record + field.MemoryOffset();
    const TQDBBaseFieldType type = field.BaseFieldType();
    if (IsText(type)) {
      // The text as the field's value reads it: up to its first zero character.
      text.SetData(data, field.MemoryDataSize(), type, false);
      AppendKey(FRow, IsWideStringBaseFieldType(type) ? collator.SortKey(text.AsWideString())
                                                      : collator.SortKey(text.View().AnsiText()));
    } else if (type == bftLogical) {
      std::uint16_t value = 0;
      std::memcpy(&value, data, sizeof value);
      // Any nonzero value counts as true, so it is reduced to one byte before rows are compared as
      // bytes.
      FRow.push_back(value != 0 ? '\1' : '\0');
    } else {
      FRow.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(field.MemoryDataSize()));
    }
  }
}

bool TQDBStoredRowSet::KeptRowIs(std::size_t RowNo) const {
  const std::size_t start = RowNo == 0 ? 0 : FEnds[RowNo - 1];
  return FEnds[RowNo] - start == FRow.size() && std::memcmp(FKept.data() + start, FRow.data(), FRow.size()) == 0;
}

std::size_t TQDBStoredRowSet::SlotOf(std::uint64_t Hash) const {
  const std::size_t mask = FSlots.size() - 1;
  const std::uint64_t high = Hash >> 32;
  std::size_t i = Hash & mask;
  for (; FSlots[i] != 0; i = (i + 1) & mask) {
    // The upper 32 bits of the slot are checked first, which spares most byte comparisons. The
    // lower 32 bits hold the row number plus one, hence the minus one.
    if (FSlots[i] >> 32 == high && KeptRowIs((FSlots[i] & 0xFFFFFFFFu) - 1)) break;
  }
  return i;
}

void TQDBStoredRowSet::Grow() {
  // Each slot is filed again by its row's kept hash.
  FSlots.assign(FSlots.empty() ? 64 : FSlots.size() * 2, 0);
  const std::size_t mask = FSlots.size() - 1;
  for (std::size_t rowNo = 0; rowNo < FHashes.size(); ++rowNo) {
    const std::uint64_t hash = FHashes[rowNo];
    std::size_t i = hash & mask;
    while (FSlots[i] != 0) i = (i + 1) & mask;
    // Adding one keeps row 0 from looking like an empty slot.
    FSlots[i] = (hash >> 32 << 32) | (rowNo + 1);
  }
}

bool TQDBStoredRowSet::Insert(const std::uint8_t* Record) {
  Encode(Record);
  // Growing comes before the probe, because SlotOf needs a non-empty table and its slot index
  // would be stale after a resize. The first row creates 64 slots; with 32 rows kept, 33 * 2 = 66
  // > 64 doubles them to 128.
  if ((FEnds.size() + 1) * 2 > FSlots.size()) Grow();
  const std::uint64_t hash = std::hash<std::string_view>()(FRow);
  const std::size_t slot = SlotOf(hash);
  if (FSlots[slot] != 0) return false;
  FKept += FRow;
  FEnds.push_back(FKept.size());
  FHashes.push_back(hash);
  // FEnds already includes the new row, so its size is that row's number plus one.
  FSlots[slot] = (hash >> 32 << 32) | FEnds.size();
  return true;
}

}  // namespace qdb
