/*
 * Decodes the little-endian fields of an old book and keeps a budget of the bytes still unread.
 * The constructor sets that budget from the stream's size and position, and each read or skip goes
 * through Take before it touches the stream. Nothing else may move the stream meanwhile, or the
 * budget stops matching it.
 */
#include "app/bookstore/OldBookInput.h"

#include "app/bookstore/OldBookMessages.h"

namespace larderix {

TOldBookInput::TOldBookInput(plat::TStream& Stream) : FStream(Stream) {
  const std::int64_t position = Stream.Position();
  const std::int64_t size = Stream.Size();
  // A stream whose size or position cannot be told has nothing left to read.
  FLeft = position < 0 || size < position ? 0 : size - position;
}

void TOldBookInput::Take(std::int64_t Count) {
  // The test comes before the subtraction, so a refused request leaves FLeft as it was. Count must
  // not be negative.
  if (Count > FLeft) throw EOldBookReadError();
  FLeft -= Count;
}

std::uint8_t TOldBookInput::ReadUInt8() {
  Take(1);
  std::uint8_t byte = 0;
  FStream.ReadBuffer(&byte, 1);
  return byte;
}

std::uint16_t TOldBookInput::ReadUInt16() {
  Take(2);
  std::uint8_t bytes[2];
  FStream.ReadBuffer(bytes, 2);
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::int32_t TOldBookInput::ReadInt32() {
  Take(4);
  std::uint8_t bytes[4];
  FStream.ReadBuffer(bytes, 4);
  // Each byte is widened to unsigned first, since a top byte of 0x80 or more would not fit a
  // shifted int. FF FF FF FF gives -1.
  const std::uint32_t value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                              std::uint32_t(bytes[3]) << 24;
  return static_cast<std::int32_t>(value);
}

std::int32_t TOldBookInput::ReadLength() {
  const std::int32_t length = ReadInt32();
  if (length < 1) return 0;
  // Only compares: ReadInt32 has taken the four length bytes, and the block itself is taken later
  // by ReadBytes or Skip. With 10 bytes left before the length, 6 is accepted and 7 raises.
  if (length > FLeft) throw EOldBookReadError();
  return length;
}

std::string TOldBookInput::ReadBytes(std::int32_t Count) {
  Take(Count);
  std::string bytes(static_cast<std::size_t>(Count), '\0');
  FStream.ReadBuffer(bytes.data(), Count);
  return bytes;
}

void TOldBookInput::Skip(std::int32_t Count) {
  Take(Count);
  FStream.Seek(Count, plat::TSeekOrigin::soCurrent);
}

}  // namespace larderix
