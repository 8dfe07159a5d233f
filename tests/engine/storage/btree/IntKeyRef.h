#pragma once
// IntKeyRef: the key of one nullable 32-bit integer column (a null flag, then the
// value), with record identifiers as references: the layout of an INTEGER index, for
// the tests of the tree alone.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/btree/QDBBTreeKeyRef.h"

namespace qdb::test {

class IntKeyRef : public TQDBBTreeKeyRef {
public:
  IntKeyRef() {
    TQDBKeyPart part;
    part.ShortSize = part.FullSize = 5;
    part.DataType = bftSignedInt32;
    Parts.push_back(part);
    FShortKeySize = FFullKeySize = 5;
    FReferenceSize = 6;
    FCompareFieldCount = 1;
  }

  static std::vector<std::uint8_t> Key(std::optional<std::int32_t> Value) {
    std::vector<std::uint8_t> key(5, 0);
    if (Value)
      PutLittleEndian(key.data() + 1, *Value);
    else
      key[0] = 1;
    return key;
  }

  int CompareShortKeys(const std::uint8_t* Key1, const std::uint8_t* Key2, bool, std::int32_t, const std::uint8_t*,
                       const std::uint8_t*) override {
    if (Key1[0] || Key2[0]) return Key2[0] - Key1[0];
    const std::int32_t a = GetLittleEndian<std::int32_t>(Key1 + 1), b = GetLittleEndian<std::int32_t>(Key2 + 1);
    return a == b ? 0 : (a < b ? -1 : 1);
  }
  int CompareFullKeys(const std::uint8_t* Key1, const std::uint8_t* Key2) override {
    return CompareShortKeys(Key1, Key2, false, -1, nullptr, nullptr);
  }

protected:
  std::string KeyOwnerName() const override { return "INT_INDEX"; }
};

}  // namespace qdb::test
