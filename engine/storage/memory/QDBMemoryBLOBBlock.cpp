/*
 * Builds and reads the blocks that hold BLOB values and keeps their addresses in record buffers.
 * The head is written and read field by field, so padding in TQDBMemoryBLOBHead never reaches the
 * block.
 */
#include "engine/storage/memory/QDBMemoryBLOBBlock.h"

#include <cstring>

#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

void* AllocMemoryBLOBBlock(const TQDBMemoryBLOBHead& Head, std::int64_t RegionSize) {
  auto* block = static_cast<std::uint8_t*>(MemoryManager.GetMem(kMemoryBLOBHeadSize + RegionSize));
  PutLittleEndian(block, Head.NumBlocks);
  PutLittleEndian(block + 4, Head.UncompressedSize);
  return block;
}

void* MakeMemoryBLOBBlock(const TQDBMemoryBLOBHead& Head, const void* Region, std::int64_t RegionSize) {
  void* block = AllocMemoryBLOBBlock(Head, RegionSize);
  // With an empty region Region may be null, which memcpy does not allow even for zero bytes.
  if (RegionSize > 0) std::memcpy(MemoryBLOBRegion(block), Region, static_cast<std::size_t>(RegionSize));
  return block;
}

TQDBMemoryBLOBHead ReadMemoryBLOBHead(const void* Block) {
  const auto* bytes = static_cast<const std::uint8_t*>(Block);
  return {GetLittleEndian<std::int32_t>(bytes), GetLittleEndian<std::int64_t>(bytes + 4)};
}

std::uint8_t* MemoryBLOBRegion(void* Block) { return static_cast<std::uint8_t*>(Block) + kMemoryBLOBHeadSize; }

const std::uint8_t* MemoryBLOBRegion(const void* Block) {
  return static_cast<const std::uint8_t*>(Block) + kMemoryBLOBHeadSize;
}

std::int64_t MemoryBLOBRegionSize(const void* Block) {
  // The length is derived, not stored: a block of 112 bytes has a region of 100.
  return MemoryManager.GetMemoryBufferSize(Block) - kMemoryBLOBHeadSize;
}

void* GetMemoryBLOBAddress(const std::uint8_t* RecordBuffer, std::int32_t MemoryOffset) {
  void* block = nullptr;
  // Copied bytewise because the field's offset need not be aligned for a pointer.
  std::memcpy(&block, RecordBuffer + MemoryOffset, sizeof block);
  return block;
}

void SetMemoryBLOBAddress(std::uint8_t* RecordBuffer, std::int32_t MemoryOffset, void* Block) {
  // Only the address is overwritten; a block the field held before is not freed here.
  std::memcpy(RecordBuffer + MemoryOffset, &Block, sizeof Block);
}

}  // namespace qdb
