#pragma once
// Byte routines of the cipher and hash code: byte-order swaps, rotations, comparison
// and XOR of buffers.

#include <bit>
#include <cstdint>

namespace qdb {

inline std::uint32_t ByteSwap32(std::uint32_t Value) { return __builtin_bswap32(Value); }

// Swaps Count 32-bit words from Source into Dest, last word first, so that Source and
// Dest may be the same array. The words need no alignment.
void ByteSwap32Array(const void* Source, void* Dest, std::int32_t Count);

// Rotations by Shift modulo 32.
inline std::uint32_t RotateLeft32(std::uint32_t Value, std::int32_t Shift) { return std::rotl(Value, Shift); }
inline std::uint32_t RotateRight32(std::uint32_t Value, std::int32_t Shift) { return std::rotr(Value, Shift); }

// 0 when the Count bytes are equal, otherwise P1's first differing byte minus P2's,
// both taken as unsigned.
std::int32_t CompareBytes(const void* P1, const void* P2, std::int32_t Count);

// Dest := I1 XOR I2 over Count bytes; Dest may be I1 or I2.
void XorBlocks(const void* I1, const void* I2, std::int32_t Count, void* Dest);

}  // namespace qdb
