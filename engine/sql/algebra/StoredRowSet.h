#pragma once
// TQDBStoredRowSet: the rows an operator has stored in its result table so far, told
// apart by the values of some of their fields as they stand in the record buffer, so
// that a repeat is dropped before it is appended. It serves where every compared field
// holds its source value unchanged (same type and width): two rows then compare as the
// values' own comparison does, case-sensitive, two nulls equal.
//
// Each row is kept as one string in which equal values are equal bytes: integers,
// dates and times by their stored bytes, a logical by whether it is true, text by its
// collation key (texts compare equal exactly when their keys are the same bytes), a
// null by a flag of its own. A row is then found by the hash of that string and one
// byte comparison, with no value made per field.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/types/QDBFieldTypes.h"
#include "platform/os/HugePageAllocator.h"

namespace qdb {

class TQDBFieldDefs;

class TQDBStoredRowSet {
public:
  // Whether fields of the type can be compared here (not reals, large objects or byte
  // strings, whose equal values may be stored differently or not at all).
  static bool ComparesType(TQDBBaseFieldType Type);

  // FieldNos: the compared fields' numbers in Defs (physical), each of a type that
  // ComparesType accepts. Defs stay as they are while the set lives.
  TQDBStoredRowSet(const TQDBFieldDefs& Defs, std::vector<std::int32_t> FieldNos);

  // Whether the row in Record was new; it is kept then.
  bool Insert(const std::uint8_t* Record);

private:
  // The row's string into FRow.
  void Encode(const std::uint8_t* Record);
  void Grow();
  // Where the row of Hash and FRow lies, or the empty slot where it belongs.
  std::size_t SlotOf(std::uint64_t Hash) const;
  // Whether kept row RowNo is the row in FRow.
  bool KeptRowIs(std::size_t RowNo) const;

  const TQDBFieldDefs& FDefs;
  std::vector<std::int32_t> FFieldNos;
  std::string FRow;
  // The kept rows' strings back to back, and where each ends. Large arrays take memory
  // a set before used (HugePageAllocator.h), because fresh memory is costly to touch.
  std::basic_string<char, std::char_traits<char>, plat::HugePageAllocator<char>> FKept;
  std::vector<std::size_t, plat::HugePageAllocator<std::size_t>> FEnds;
  // Each kept row's hash, so that growing the table files the rows without hashing
  // them again.
  std::vector<std::uint64_t, plat::HugePageAllocator<std::uint64_t>> FHashes;
  // An open-addressing table at most half full: each slot the high half of a row's hash
  // and its number plus one (0 for an empty slot). Slots are small for the same reason.
  using TSlots = std::vector<std::uint64_t, plat::HugePageAllocator<std::uint64_t>>;
  TSlots FSlots;
};

}  // namespace qdb
