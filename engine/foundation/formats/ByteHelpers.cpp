/*
 * Loops over raw byte buffers that reverse the bytes of 32-bit words, order two buffers or XOR
 * them; a Count of 0 or less touches no memory.
 */
#include "engine/foundation/formats/ByteHelpers.h"

#include <cstring>

namespace qdb {

void ByteSwap32Array(const void* Source, void* Dest, std::int32_t Count) {
  const auto* source = static_cast<const std::uint8_t*>(Source);
  auto* dest = static_cast<std::uint8_t*>(Dest);
  // Going down also suits a Dest that overlaps Source at a higher address, since the words still
  // to be read lie below the one written.
  for (std::int32_t i = Count - 1; i >= 0; --i) {
    std::uint32_t word;
    std::memcpy(&word, source + 4 * i, sizeof word);
    word = ByteSwap32(word);
    std::memcpy(dest + 4 * i, &word, sizeof word);
  }
}

std::int32_t CompareBytes(const void* P1, const void* P2, std::int32_t Count) {
  const auto* p1 = static_cast<const std::uint8_t*>(P1);
  const auto* p2 = static_cast<const std::uint8_t*>(P2);
  // The bytes widen to int before the subtraction, so 0x00 against 0xFF gives -255.
  for (std::int32_t i = 0; i < Count; ++i)
    if (p1[i] != p2[i]) return std::int32_t{p1[i]} - std::int32_t{p2[i]};
  return 0;
}

void XorBlocks(const void* I1, const void* I2, std::int32_t Count, void* Dest) {
  const auto* i1 = static_cast<const std::uint8_t*>(I1);
  const auto* i2 = static_cast<const std::uint8_t*>(I2);
  auto* dest = static_cast<std::uint8_t*>(Dest);
  for (std::int32_t i = 0; i < Count; ++i) dest[i] = i1[i] ^ i2[i];
}

}  // namespace qdb
