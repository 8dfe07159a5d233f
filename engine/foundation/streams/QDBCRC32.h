#pragma once
// CalcCRC32: the engine's CRC-32 of pages, the password control block and compressed
// BLOB blocks. It is the reflected CRC-32 of polynomial 0xEDB88320, but its register
// starts at StartValue (callers pass 0) and gets no final inversion, so its values
// differ from the standard CRC-32: "123456789" gives 0x2DFD2D88.

#include <cstdint>

namespace qdb {

// StartValue unchanged for a nil Buffer or a Size below 1.
std::uint32_t CalcCRC32(std::uint32_t StartValue, const void* Buffer, std::int32_t Size);

}  // namespace qdb
