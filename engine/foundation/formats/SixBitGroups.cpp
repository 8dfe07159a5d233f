/*
 * Packs bytes into a 24-bit group and cuts it into six-bit codes, or the reverse.
 */
#include "engine/foundation/formats/SixBitGroups.h"

namespace qdb {

void AppendSixBitGroup(std::string& Text, const char* Bytes, int ByteCount, std::string_view Alphabet) {
  std::uint32_t group = 0;
  for (int i = 0; i < 3; ++i) {
    group <<= 8;
    if (i < ByteCount) group |= static_cast<std::uint8_t>(Bytes[i]);
  }
  // The single byte 0x61 makes the group 0x610000, which gives codes 24 and 16.
  for (int i = 0; i <= ByteCount; ++i) Text.push_back(Alphabet[(group >> (18 - 6 * i)) & 0x3F]);
}

void AppendGroupBytes(std::string& Bytes, const std::uint8_t (&Values)[4], int ByteCount) {
  // Values must be below 64, or their bits run into the neighbouring code.
  const std::uint32_t group = (std::uint32_t{Values[0]} << 18) | (std::uint32_t{Values[1]} << 12) |
                              (std::uint32_t{Values[2]} << 6) | Values[3];
  for (int i = 0; i < ByteCount; ++i) Bytes.push_back(static_cast<char>(group >> (16 - 8 * i)));
}

}  // namespace qdb
