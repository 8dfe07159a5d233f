#pragma once
// One BLOB value of an in-memory record: a block of the engine memory manager whose
// address the record holds at the field's memory offset (the field's null bit clear).
//
//   offset 0   4 bytes  NumBlocks (the low 32 bits of the descriptor's)
//   offset 4   8 bytes  UncompressedSize
//   offset 12  n bytes  the compressed region, from position 0
//
// n is the block's size minus 12. Block size, algorithm and mode are the field's.

#include <cstdint>

namespace qdb {

constexpr std::int32_t kMemoryBLOBHeadSize = 12;

struct TQDBMemoryBLOBHead {
  std::int32_t NumBlocks = 0;
  std::int64_t UncompressedSize = 0;
};

// A new block of the head and a region of RegionSize bytes to fill.
void* AllocMemoryBLOBBlock(const TQDBMemoryBLOBHead& Head, std::int64_t RegionSize);
// A new block of the head and the RegionSize bytes at Region.
void* MakeMemoryBLOBBlock(const TQDBMemoryBLOBHead& Head, const void* Region, std::int64_t RegionSize);
TQDBMemoryBLOBHead ReadMemoryBLOBHead(const void* Block);
std::uint8_t* MemoryBLOBRegion(void* Block);
const std::uint8_t* MemoryBLOBRegion(const void* Block);
std::int64_t MemoryBLOBRegionSize(const void* Block);

// The block address a record holds for a field.
void* GetMemoryBLOBAddress(const std::uint8_t* RecordBuffer, std::int32_t MemoryOffset);
void SetMemoryBLOBAddress(std::uint8_t* RecordBuffer, std::int32_t MemoryOffset, void* Block);

}  // namespace qdb
