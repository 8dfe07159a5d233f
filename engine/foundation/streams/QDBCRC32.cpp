#include "engine/foundation/streams/QDBCRC32.h"

#include <zlib.h>

namespace qdb {

// zlib's crc32 inverts the register before and after the same table steps, so
// feeding it the inverted start value and inverting its result gives the engine's
// register without either inversion, at zlib's speed.
std::uint32_t CalcCRC32(std::uint32_t StartValue, const void* Buffer, std::int32_t Size) {
  if (!Buffer || Size < 1) return StartValue;
  return ~static_cast<std::uint32_t>(
      crc32_z(~StartValue, static_cast<const Bytef*>(Buffer), static_cast<z_size_t>(Size)));
}

}  // namespace qdb
