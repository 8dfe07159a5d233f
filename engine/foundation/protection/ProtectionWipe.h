#pragma once
// Wiping of the small secret areas that cipher and hash objects hold (keys, vectors,
// chaining states, digests): fixed overwrite passes the compiler may not drop, and
// scrambling with the system's random bytes.

#include <cstddef>
#include <cstdint>

namespace qdb {

// Overwrites Size bytes with three passes; the last pass leaves every byte FinalByte.
void ProtectArea(void* Area, std::size_t Size, std::uint8_t FinalByte);

// XORs Size bytes with random bytes of the operating system.
void XorRandomBytes(void* Area, std::size_t Size);

}  // namespace qdb
