#include "engine/foundation/protection/ProtectionWipe.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace qdb {

namespace {

// Tells the compiler that the bytes written so far are read, so no pass is dropped as
// a dead store.
inline void KeepWrites(void* Area) { __asm__ __volatile__("" : : "r"(Area) : "memory"); }

}  // namespace

void ProtectArea(void* Area, std::size_t Size, std::uint8_t FinalByte) {
  for (std::uint8_t pattern : {std::uint8_t{0x55}, std::uint8_t{0xAA}, FinalByte}) {
    std::memset(Area, pattern, Size);
    KeepWrites(Area);
  }
}

void XorRandomBytes(void* Area, std::size_t Size) {
  auto* bytes = static_cast<std::uint8_t*>(Area);
  std::uint8_t random[64];
  while (Size > 0) {
    const std::size_t chunk = Size < sizeof(random) ? Size : sizeof(random);
    const ssize_t got = getrandom(random, chunk, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;  // only kernels without getrandom (before 3.17) fail here
    }
    for (ssize_t i = 0; i < got; ++i) bytes[i] ^= random[i];
    bytes += got;
    Size -= static_cast<std::size_t>(got);
  }
  explicit_bzero(random, sizeof(random));
}

}  // namespace qdb
