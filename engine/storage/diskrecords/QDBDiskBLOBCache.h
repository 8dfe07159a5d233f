#pragma once
// TQDBDiskBLOBCache: one BLOB value that a record buffer works on, in its stored form
// (the byte region of the compressed BLOB stream) with its block count and length.

#include <cstdint>

#include "engine/foundation/memory/QDBMemoryBlock.h"

namespace qdb {

struct TQDBDiskBLOBCache {
  std::int32_t NumBlocks = 0;
  std::int64_t UncompressedSize = 0;
  // The value was changed and must be written.
  bool Modified = false;
  // The stored form, StoredSize bytes; none when empty.
  TQDBMemoryBlock BlobData;
  std::int64_t StoredSize = 0;

  void SetData(const void* Bytes, std::int64_t Size);
};

}  // namespace qdb
