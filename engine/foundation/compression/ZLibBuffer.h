#pragma once
// zlib (RFC 1950 streams) behind buffer compression. The library takes its memory
// from the general heap, zero-filled.

#include <cstdint>

#include "engine/foundation/compression/HeapBuffer.h"

namespace qdb {

// The first capacity of ZLibDecompressBuffer: Expected when it is between 1 and
// 10000, else the growth step.
std::int64_t ZLibFirstDecompressCapacity(std::int32_t InSize, std::int32_t Expected);

// Compresses N bytes at Level (0 stores, 1 to 9 compress) into Out, OutSize bytes.
// Raises ECompressionError when zlib fails, std::bad_alloc when the heap is full.
void ZLibCompressBuffer(const void* In, std::int32_t N, THeapBuffer& Out, std::int32_t& OutSize, int Level);

// Inflates N bytes into Out, OutSize bytes; Out empty and OutSize 0 for data that is
// not one complete stream, one that needs a preset dictionary, or one that inflates to
// more than an Expected size of 1 or more (the buffer doubles up to it, never past).
// Raises std::bad_alloc when the heap is full.
void ZLibDecompressBuffer(const void* In, std::int32_t N, std::int32_t Expected, std::int32_t& OutSize,
                          THeapBuffer& Out);

}  // namespace qdb
