#pragma once
// TQDBValueBuffer: a value in a new block of the engine memory manager, with its size,
// owned until the caller takes the block.

#include <cstdint>

#include "engine/foundation/memory/QDBMemoryBlock.h"

namespace qdb {

class TQDBValueBuffer {
public:
  // A zeroed block of Size bytes (1 and up).
  explicit TQDBValueBuffer(std::int32_t Size) : FBlock(Size), FSize(Size) {}

  void* Data() const { return FBlock.Data(); }
  std::int32_t Size() const { return FSize; }

  // The block for the caller to own and release.
  void* Detach() { return FBlock.Detach(); }

private:
  TQDBMemoryBlock FBlock;
  std::int32_t FSize;
};

}  // namespace qdb
