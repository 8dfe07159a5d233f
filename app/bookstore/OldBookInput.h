#pragma once
// TOldBookInput: little-endian reads from an old book file that never go past its end.
// Every field and every length is checked against the bytes left before it is read
// or anything is allocated for it, so a cut or damaged file raises EOldBookReadError
// instead of giving invented values or a huge allocation.

#include <cstdint>
#include <string>

#include "platform/rtl/Stream.h"

namespace larderix {

class TOldBookInput {
public:
  // Reads Stream from its position to its end.
  explicit TOldBookInput(plat::TStream& Stream);

  std::int64_t Left() const { return FLeft; }

  std::uint8_t ReadUInt8();
  std::uint16_t ReadUInt16();
  std::int32_t ReadInt32();
  // A block's signed length: 0 for a length below 1; raises when more bytes are
  // announced than the file has left.
  std::int32_t ReadLength();
  // Count bytes, or past them without reading.
  std::string ReadBytes(std::int32_t Count);
  void Skip(std::int32_t Count);

private:
  // Raises unless Count bytes are left, and counts them as taken.
  void Take(std::int64_t Count);

  plat::TStream& FStream;
  std::int64_t FLeft;
};

}  // namespace larderix
