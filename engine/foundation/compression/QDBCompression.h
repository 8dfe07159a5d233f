#pragma once
// Buffer compression: one whole buffer compressed or decompressed with zlib, bzip2 or
// the engine's PPM coder, in a compression mode from 0 to 9 (zlib's level, bzip2's
// block size in 100000 bytes, or the PPM coder's order and memory). The routines
// never raise: every failure, a full heap included, is a False result, and the
// caller raises its own error.

#include <cstdint>
#include <string_view>

#include "engine/foundation/compression/HeapBuffer.h"

namespace qdb {

// Stored in BLOB descriptors and field definitions.
enum TQDBCompressionAlgorithm : std::uint8_t {
  acaNone,
  acaZLIB,
  acaBZIP,
  acaPPM,
};

constexpr int CompressionAlgorithmCount = 4;
// "NONE", "ZLIB", "BZIP", "PPM", in the order of TQDBCompressionAlgorithm.
extern const char* const CompressionAlgorithmNames[CompressionAlgorithmCount];

enum TQDBCompressionLevel : std::uint8_t { aclNone, aclFastest, aclNormal, aclMaximum };

// What table data and cursors carry for a BLOB field. Only the algorithm and the mode
// reach the compressors; the level is carried along.
struct TQDBCompression {
  TQDBCompressionAlgorithm CompressionAlgorithm;
  std::uint8_t CompressionMode;
  TQDBCompressionLevel CompressionLevel;
};
static_assert(sizeof(TQDBCompression) == 3);

// Compresses InSize bytes. True gives OutSize (above 0) bytes in OutBuffer; False
// (for acaNone, an unknown algorithm, an InSize of 0 or any failure) leaves OutBuffer
// empty and OutSize 0.
bool CompressBuffer(TQDBCompressionAlgorithm CompressionAlgorithm, std::uint8_t CompressionMode, const void* InBuffer,
                    std::int32_t InSize, THeapBuffer& OutBuffer, std::int32_t& OutSize);

// OutSize comes in as the expected uncompressed size (0 or less when unknown; PPM
// needs it) and goes out as the size produced. True gives OutSize (above 0) bytes in
// OutBuffer. Data that decodes to more than a known expected size fails as soon as it
// passes it, with no buffer larger than that size; a shorter result is not refused
// here, the callers compare it. False leaves OutBuffer empty and OutSize 0.
bool DecompressBuffer(TQDBCompressionAlgorithm CompressionAlgorithm, const void* InBuffer, std::int32_t InSize,
                      THeapBuffer& OutBuffer, std::int32_t& OutSize);

// The algorithm whose name equals Name, ignoring the case of ASCII letters; acaNone
// for any other name.
TQDBCompressionAlgorithm CompressionAlgorithmByName(std::string_view Name);

}  // namespace qdb
