#pragma once
// bzip2 behind buffer compression. The library takes its memory from the general
// heap.

#include <cstdint>

#include "engine/foundation/compression/HeapBuffer.h"

namespace qdb {

// The largest expected size that BZip2DecompressBuffer takes as its first capacity;
// a larger one, like one of 0 or less, counts as unknown, so that a damaged size
// cannot claim a huge buffer.
constexpr std::int32_t kBZip2MaxTrustedExpected = 64 << 20;

// The first capacity of BZip2DecompressBuffer: a trusted Expected, else the growth
// step.
std::int64_t BZip2FirstDecompressCapacity(std::int32_t InSize, std::int32_t Expected);

// Compresses N bytes with blocks of BlockSize x 100000 bytes (1 to 9) into Out,
// OutSize bytes. Raises EBZCompressionError when bzip2 fails, std::bad_alloc when the
// heap is full.
void BZip2CompressBuffer(const void* In, std::int32_t N, THeapBuffer& Out, std::int32_t& OutSize, int BlockSize);

// Decompresses N bytes into Out, OutSize bytes; OutSize 0 and Out empty when the
// data ends before its end marker, yields nothing, or yields more than an Expected
// size of 1 or more (the buffer doubles up to it, never past; bzip2 checks a block's
// CRC only at the block's end, so damaged data may expand far before it shows).
// Raises EBZDecompressionError when bzip2 reports damaged data, std::bad_alloc when
// the heap is full.
void BZip2DecompressBuffer(const void* In, std::int32_t N, std::int32_t Expected, std::int32_t& OutSize,
                           THeapBuffer& Out);

}  // namespace qdb
