#pragma once
// TQDBPartialTemporaryBLOBDescriptor: one BLOB value as the direct BLOB operations of
// the tables hand it over: its block count, its length, and the length of its region
// of compressed blocks. Stored as 20 bytes, little-endian, with no padding.

#include <cstdint>

#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

struct TQDBPartialTemporaryBLOBDescriptor {
  static constexpr std::int32_t kStoredSize = 20;

  std::int32_t NumBlocks = 0;
  std::int64_t UncompressedSize = 0;
  std::int64_t CompressedSize = 0;

  void LoadFrom(const std::uint8_t* Bytes) {
    TLittleEndianReader reader(Bytes);
    Fields(*this, reader);
  }
  void SaveTo(std::uint8_t* Bytes) const {
    TLittleEndianWriter writer(Bytes);
    Fields(*this, writer);
  }

private:
  template <class Record, class Visitor>
  static void Fields(Record& R, Visitor& V) {
    V(R.NumBlocks);
    V(R.UncompressedSize);
    V(R.CompressedSize);
  }
};

}  // namespace qdb
