/*
 * Compression and decompression run the same adaptive model in step: each side builds a session
 * from the order and memory in the header, then passes one symbol at a time between the model and
 * a range coder. The decoder relearns every symbol as the encoder did, so both must start from
 * identical parameters. Neither function takes PPMLock; holding it is up to the caller.
 */
#include "engine/foundation/compression/PPMCoder.h"

#include <memory>

#include "engine/foundation/compression/PPMModel.h"
#include "engine/foundation/compression/PPMRangeCoder.h"
#include "engine/foundation/compression/PPMSubAllocator.h"

namespace qdb {

std::mutex PPMLock;

namespace {

constexpr std::uint32_t kVariantG = 'G' - 'A';
constexpr std::int32_t kHeaderSize = 4;
constexpr int kMaxMemoryMB = 256;

// Each row is {MaxOrder, MemoryMB}. The decoder takes both from the header and not from the mode,
// so buffers coded with an older row stay decodable.
constexpr TPPMParameters kModeParameters[9] = {{2, 2},  {3, 3},  {4, 7},   {5, 16},  {7, 22},
                                               {8, 25}, {10, 40}, {13, 100}, {16, 100}};

// Variant G needs an order of at least 2: its model starts with a context of one
// order less than the maximum above the order-0 context.
bool ValidParameters(const TPPMParameters& Parameters) {
  return Parameters.MaxOrder >= TPPMModel::kMinOrder && Parameters.MaxOrder <= TPPMModel::kMaxOrder && Parameters.MemoryMB >= 1 &&
         Parameters.MemoryMB <= kMaxMemoryMB;
}

// A model over its own zero-filled memory, released when the call ends.
struct TPPMSession {
  // Declared before Model, which keeps a reference to it, so it is built first and destroyed last.
  TPPMSubAllocator Memory;
  TPPMModel Model{Memory};

  bool Start(const TPPMParameters& Parameters) {
    // The arena must be started first, because Model.Start allocates its first contexts at once.
    // The largest size, 256 << 20, is 2^28 and fits in 32 bits.
    if (!Memory.Start(static_cast<std::uint32_t>(Parameters.MemoryMB) << 20)) return false;
    Model.Start(Parameters.MaxOrder);
    return true;
  }
};

}  // namespace

bool PPMParametersForMode(int Mode, TPPMParameters& Parameters) {
  if (Mode < 1 || Mode > 9) return false;
  Parameters = kModeParameters[Mode - 1];
  return true;
}

std::uint32_t PPMHeaderWord(const TPPMParameters& Parameters) {
  // Order 7 with 22 MB gives 6 | 21 << 4 | 6 << 12 = 0x6156, stored as 56 61 00 00.
  return static_cast<std::uint32_t>(Parameters.MaxOrder - 1) | static_cast<std::uint32_t>(Parameters.MemoryMB - 1) << 4 |
         kVariantG << 12;
}

std::int32_t PPMCompress(const void* InBuffer, std::int32_t InSize, void* OutBuffer, std::int32_t OutCapacity,
                         const TPPMParameters& Parameters) {
  if (!ValidParameters(Parameters) || OutCapacity < kHeaderSize) return 0;
  auto* out = static_cast<std::uint8_t*>(OutBuffer);
  const std::uint32_t header = PPMHeaderWord(Parameters);
  for (int i = 0; i < kHeaderSize; ++i) out[i] = static_cast<std::uint8_t>(header >> (8 * i));

  auto session = std::make_unique<TPPMSession>();
  if (!session->Start(Parameters)) return 0;
  TPPMRangeEncoder coder(out + kHeaderSize, OutCapacity - kHeaderSize);
  const auto* in = static_cast<const std::uint8_t*>(InBuffer);
  for (std::int32_t i = 0; i < InSize; ++i)
    if (!session->Model.EncodeSymbol(coder, in[i]) || coder.Overflowed()) return 0;
  if (!session->Model.EncodeSymbol(coder, TPPMModel::kEndSymbol)) return 0;
  coder.Flush();
  // Tested after Flush, whose bytes may be the ones that do not fit.
  if (coder.Overflowed()) return 0;
  return kHeaderSize + coder.Written();
}

std::int32_t PPMDecompress(const void* InBuffer, std::int32_t InSize, void* OutBuffer, std::int32_t OutCapacity) {
  if (InSize < kHeaderSize) return 0;
  const auto* in = static_cast<const std::uint8_t*>(InBuffer);
  std::uint32_t header = 0;
  for (int i = 0; i < kHeaderSize; ++i) header |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  // Comparing all the upper bits also refuses a header with any of bits 16-31 set.
  if (header >> 12 != kVariantG) return 0;
  const TPPMParameters parameters{static_cast<int>(header & 0xF) + 1, static_cast<int>(header >> 4 & 0xFF) + 1};
  if (!ValidParameters(parameters)) return 0;

  auto session = std::make_unique<TPPMSession>();
  if (!session->Start(parameters)) return 0;
  TPPMRangeDecoder coder(in + kHeaderSize, InSize - kHeaderSize);
  auto* out = static_cast<std::uint8_t*>(OutBuffer);
  for (std::int32_t written = 0;;) {
    const int symbol = session->Model.DecodeSymbol(coder);
    if (symbol == TPPMModel::kEndSymbol) return written;
    // The end symbol is tested first, so data that exactly fills OutBuffer still succeeds; only a
    // further byte fails.
    if (symbol == TPPMModel::kCorrupt || written == OutCapacity) return 0;
    out[written++] = static_cast<std::uint8_t>(symbol);
  }
}

}  // namespace qdb
