#pragma once
// The group arithmetic shared by Base64, uu- and xx-coding: three bytes make four
// characters of six bits each, high bits first.

#include <cstdint>
#include <string>
#include <string_view>

namespace qdb {

// Appends the characters of the first ByteCount (1 to 3) bytes at Bytes: ByteCount + 1
// characters of Alphabet, the bits past the last byte set to zero.
void AppendSixBitGroup(std::string& Text, const char* Bytes, int ByteCount, std::string_view Alphabet);

// Appends the first ByteCount (0 to 3) of the three bytes that four six-bit values
// make.
void AppendGroupBytes(std::string& Bytes, const std::uint8_t (&Values)[4], int ByteCount);

}  // namespace qdb
