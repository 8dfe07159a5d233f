/*
 * Keeps distinct rows of values in insertion order and finds them through an open-addressing hash
 * table of row numbers. Insert checks the row's kinds against its columns, hashes it, looks for an
 * equal row and only then stores and files it. The hash merely narrows the search, as Equal always
 * has the last word. Once a column receives a second kind of value, the table is dropped and
 * lookups scan the stored rows instead.
 */
#include "engine/sql/algebra/RowSet.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "engine/foundation/types/QDBDateTime.h"
#include "engine/foundation/types/QDBFieldTypes.h"
#include "platform/text/Collator.h"

namespace qdb {

namespace {

constexpr int kNoKind = -1;
constexpr int kTextKind = -2;
constexpr int kNumberKind = -3;

// The kind of a value that is not null: text, a number, or its own type.
int KindOf(const TQDBVariant& Value) {
  if (Value.IsStringDataType() || Value.IsWideStringDataType()) return kTextKind;
  if (Value.IsNumericDataType()) return kNumberKind;
  return static_cast<int>(Value.DataType());
}

// The result depends on the order of the values, so rows holding the same values in different
// columns usually hash apart.
std::size_t Combine(std::size_t Seed, std::size_t Hash) { return Seed ^ (Hash + 0x9e3779b97f4a7c15ull + (Seed << 6) + (Seed >> 2)); }

std::size_t HashValue(const TQDBVariant& Value, bool CaseInsensitive) {
  // One fixed hash for nulls lets two of them meet, since Equal treats them as equal.
  if (Value.IsNull()) return 0x51ed27;
  const plat::Collator& collator = plat::Collator::Instance();
  if (Value.IsWideStringDataType()) return std::hash<std::string>()(collator.SortKey(Value.AsWideString(), CaseInsensitive));
  if (Value.IsStringDataType()) return std::hash<std::string>()(collator.SortKey(Value.View().AnsiText(), CaseInsensitive));
  if (Value.IsNumericDataType()) {
    // Large 64-bit integers can round to the same double. That only gives them a common hash, and
    // Equal still tells them apart.
    const double number = Value.AsDouble();
    return std::hash<double>()(number == 0 ? 0.0 : number);
  }
  const TQDBValueView view = Value.View();
  switch (Value.DataType()) {
    case bftDate:
    case bftTime: return std::hash<std::int32_t>()(view.Load<std::int32_t>());
    case bftDateTime: {
      const TQDBDateTime moment = view.Load<TQDBDateTime>();
      return Combine(std::hash<std::int32_t>()(moment.Date), std::hash<std::int32_t>()(moment.Time));
    }
    case bftLogical: return view.Load<std::uint16_t>() != 0 ? 1 : 2;
    case bftBytes:
    case bftVarBytes:
      return view.Size < 0 ? 3 : std::hash<std::string_view>()(std::string_view(view.Bytes(), std::size_t(view.Size)));
    default: return 4;  // compared row by row within the bucket
  }
}

}  // namespace

bool TQDBRowSet::KeepsKinds(const std::vector<TQDBVariant>& Row) const {
  for (std::size_t i = 0; i < Row.size(); ++i) {
    // A null fits any column, and a column that has held only nulls has no kind yet, so neither
    // can cause a mix.
    if (Row[i].IsNull() || i >= FColumnKinds.size() || FColumnKinds[i] == kNoKind) continue;
    if (KindOf(Row[i]) != FColumnKinds[i]) return false;
  }
  return true;
}

void TQDBRowSet::NoteKinds(const std::vector<TQDBVariant>& Row) {
  if (FColumnKinds.size() < Row.size()) FColumnKinds.resize(Row.size(), kNoKind);
  for (std::size_t i = 0; i < Row.size(); ++i)
    if (!Row[i].IsNull() && FColumnKinds[i] == kNoKind) FColumnKinds[i] = KindOf(Row[i]);
}

std::size_t TQDBRowSet::Hash(const std::vector<TQDBVariant>& Row) const {
  std::size_t hash = Row.size();
  for (const TQDBVariant& value : Row) hash = Combine(hash, HashValue(value, FCaseInsensitive));
  return hash;
}

bool TQDBRowSet::Equal(const std::vector<TQDBVariant>& Left, const std::vector<TQDBVariant>& Right) const {
  if (Left.size() != Right.size()) return false;
  for (std::size_t i = 0; i < Left.size(); ++i)
    if (Left[i].Compare(Right[i], false, FCaseInsensitive, false) != cmprEqual) return false;
  return true;
}

std::ptrdiff_t TQDBRowSet::Find(const std::vector<TQDBVariant>& Row, std::size_t RowHash) const {
  if (FMixedKinds) {
    for (std::size_t i = 0; i < FRows.size(); ++i)
      if (Equal(FRows[i], Row)) return std::ptrdiff_t(i);
    return -1;
  }
  if (FSlots.empty()) return -1;
  const std::size_t mask = FSlots.size() - 1;
  // The probe ends at the first empty slot. One is always there because FileLastRow keeps the
  // table at most half full.
  for (std::size_t i = RowHash & mask; FSlots[i].Row != kEmptySlot; i = (i + 1) & mask)
    if (FSlots[i].Hash == RowHash && Equal(FRows[FSlots[i].Row], Row)) return std::ptrdiff_t(FSlots[i].Row);
  return -1;
}

void TQDBRowSet::FileLastRow(std::size_t RowHash) {
  // The new row is already in FRows here. The first row creates 16 slots; the ninth makes 18 > 16
  // and doubles them to 32. Sizes stay powers of two, which the masking needs.
  if (FRows.size() * 2 > FSlots.size()) {
    std::vector<TSlot> old = std::move(FSlots);
    FSlots.assign(std::max<std::size_t>(16, old.size() * 2), TSlot{});
    // Slots carry their full hash, so rows move to the larger table without being hashed again.
    for (const TSlot& slot : old) {
      if (slot.Row == kEmptySlot) continue;
      std::size_t i = slot.Hash & (FSlots.size() - 1);
      while (FSlots[i].Row != kEmptySlot) i = (i + 1) & (FSlots.size() - 1);
      FSlots[i] = slot;
    }
  }
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = RowHash & mask;
  while (FSlots[i].Row != kEmptySlot) i = (i + 1) & mask;
  FSlots[i] = {RowHash, FRows.size() - 1};
}

bool TQDBRowSet::Insert(std::vector<TQDBVariant> Row) {
  // Must come before hashing: values of different kinds may compare equal yet hash differently, so
  // the table could miss a repeat. The change is permanent for this set.
  if (!FMixedKinds && !KeepsKinds(Row)) {
    FMixedKinds = true;
    FSlots.clear();
  }
  const std::size_t hash = FMixedKinds ? 0 : Hash(Row);
  if (Find(Row, hash) >= 0) return false;
  NoteKinds(Row);
  FRows.push_back(std::move(Row));
  if (!FMixedKinds) FileLastRow(hash);
  return true;
}

bool TQDBRowSet::Contains(const std::vector<TQDBVariant>& Row) const {
  // A row of another kind is only being tested here, so it is scanned for without switching the
  // set to mixed mode.
  if (FMixedKinds || !KeepsKinds(Row)) {
    for (const std::vector<TQDBVariant>& stored : FRows)
      if (Equal(stored, Row)) return true;
    return false;
  }
  return Find(Row, Hash(Row)) >= 0;
}

}  // namespace qdb
