/*
 * Sends a whole buffer to the zlib, bzip2 or PPM routine chosen by the algorithm and reduces every
 * outcome to True with bytes or False with none. The routines signal failure in different ways, by
 * raising or by leaving the size at 0, and Guarded folds both into one result. OutSize carries
 * that signal, so it has to be 0 before a routine starts. PPM calls hold PPMLock while they
 * allocate and code, so they run one at a time.
 */
#include "engine/foundation/compression/QDBCompression.h"

#include "engine/foundation/compression/BZip2Buffer.h"
#include "engine/foundation/compression/PPMCoder.h"
#include "engine/foundation/compression/ZLibBuffer.h"

namespace qdb {

const char* const CompressionAlgorithmNames[CompressionAlgorithmCount] = {"NONE", "ZLIB", "BZIP", "PPM"};

namespace {

// Output room for the PPM encoder: the input plus a twentieth plus 50.
std::int64_t PPMCapacity(std::int32_t InSize) { return std::int64_t(InSize) + InSize / 20 + 50; }

void CompressPPM(std::uint8_t Mode, const void* In, std::int32_t InSize, THeapBuffer& Out, std::int32_t& OutSize) {
  TPPMParameters parameters;
  // An input of 1000 bytes gets 1000 + 50 + 50 = 1100. The sum is made in 64 bits and compared
  // with INT32_MAX before it is narrowed for the encoder.
  const std::int64_t capacity = PPMCapacity(InSize);
  // Returning here leaves OutSize at 0, which Guarded reports as a failure.
  if (!PPMParametersForMode(Mode, parameters) || capacity > INT32_MAX) return;
  std::lock_guard<std::mutex> lock(PPMLock);
  Out = THeapBuffer::AllocateZeroed(capacity);
  OutSize = PPMCompress(In, InSize, Out.Data(), static_cast<std::int32_t>(capacity), parameters);
}

// PPM stores no length: the expected size is the output's capacity, and the decoder
// fails on data that would decode to more.
void DecompressPPM(const void* In, std::int32_t InSize, std::int32_t Expected, THeapBuffer& Out,
                   std::int32_t& OutSize) {
  if (Expected < 1) return;
  std::lock_guard<std::mutex> lock(PPMLock);
  Out = THeapBuffer::AllocateZeroed(Expected);
  OutSize = PPMDecompress(In, InSize, Out.Data(), Expected);
}

// Runs one algorithm's routine and turns whatever it raises, or an empty result, into
// False with no buffer.
template <class Routine>
bool Guarded(THeapBuffer& Out, std::int32_t& OutSize, Routine routine) {
  bool ok = false;
  try {
    routine();
    // Skipped when the routine raises, so ok stays false then too.
    ok = OutSize > 0;
  } catch (...) {
  }
  if (!ok) {
    // A routine that failed midway may have left a buffer behind; it must not reach the caller.
    Out.Reset();
    OutSize = 0;
  }
  return ok;
}

}  // namespace

bool CompressBuffer(TQDBCompressionAlgorithm CompressionAlgorithm, std::uint8_t CompressionMode, const void* InBuffer,
                    std::int32_t InSize, THeapBuffer& OutBuffer, std::int32_t& OutSize) {
  OutSize = 0;
  return Guarded(OutBuffer, OutSize, [&] {
    if (InSize <= 0) return;
    switch (CompressionAlgorithm) {
      case acaZLIB:
        return ZLibCompressBuffer(InBuffer, InSize, OutBuffer, OutSize, CompressionMode);
      case acaBZIP:
        return BZip2CompressBuffer(InBuffer, InSize, OutBuffer, OutSize, CompressionMode);
      case acaPPM:
        return CompressPPM(CompressionMode, InBuffer, InSize, OutBuffer, OutSize);
      default:
        return;
    }
  });
}

bool DecompressBuffer(TQDBCompressionAlgorithm CompressionAlgorithm, const void* InBuffer, std::int32_t InSize,
                      THeapBuffer& OutBuffer, std::int32_t& OutSize) {
  return Guarded(OutBuffer, OutSize, [&] {
    // The expected size has to be saved and OutSize cleared before the first return: an expected
    // size left in OutSize would pass for a produced one and turn a refused input into True.
    const std::int32_t expected = OutSize;
    OutSize = 0;
    if (InSize <= 0) return;
    switch (CompressionAlgorithm) {
      case acaZLIB:
        return ZLibDecompressBuffer(InBuffer, InSize, expected, OutSize, OutBuffer);
      case acaBZIP:
        return BZip2DecompressBuffer(InBuffer, InSize, expected, OutSize, OutBuffer);
      case acaPPM:
        return DecompressPPM(InBuffer, InSize, expected, OutBuffer, OutSize);
      default:
        return;
    }
  });
}

TQDBCompressionAlgorithm CompressionAlgorithmByName(std::string_view Name) {
  for (int i = 0; i < CompressionAlgorithmCount; ++i) {
    const std::string_view candidate = CompressionAlgorithmNames[i];
    bool equal = candidate.size() == Name.size();
    for (std::size_t k = 0; equal && k < Name.size(); ++k) {
      const char c = Name[k];
      // Only Name is raised to upper case, so the names in the table must be upper case
      // themselves: "zlib" matches "ZLIB" at index 1, which is acaZLIB.
      equal = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == candidate[k];
    }
    if (equal) return static_cast<TQDBCompressionAlgorithm>(i);
  }
  return acaNone;
}

}  // namespace qdb
