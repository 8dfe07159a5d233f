#pragma once
// Little-endian fields of the database file, read and written byte by byte, so that
// records keep their stored layout whatever the machine's byte order and alignment.
//

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qdb {

// The unsigned integer of a field's size, through which its bytes are moved.
template <std::size_t Size>
struct TFieldBits;
template <>
struct TFieldBits<1> { using Type = std::uint8_t; };
template <>
struct TFieldBits<2> { using Type = std::uint16_t; };
template <>
struct TFieldBits<4> { using Type = std::uint32_t; };
template <>
struct TFieldBits<8> { using Type = std::uint64_t; };

template <class T>
T GetLittleEndian(const std::uint8_t* Bytes) {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
  using Bits = typename TFieldBits<sizeof(T)>::Type;
  Bits value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value = Bits(value | Bits(Bits(Bytes[i]) << (8 * i)));
  return std::bit_cast<T>(value);
}

template <class T>
void PutLittleEndian(std::uint8_t* Bytes, T Value) {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
  const auto value = std::bit_cast<typename TFieldBits<sizeof(T)>::Type>(Value);
  for (std::size_t i = 0; i < sizeof(T); ++i) Bytes[i] = std::uint8_t(value >> (8 * i));
}

// Both walk one record field after field. A record lists its fields once, in their
// stored order, for a visitor that is either of them:
//
//   template <class Record, class Visitor>
//   void Fields(Record& R, Visitor& V) { V(R.Signature); V(R.HeaderSize); ... }
//
// Numbers move as little-endian integers (a double as its IEEE 754 bits); arrays of
// bytes or characters move as they are.
class TLittleEndianReader {
public:
  explicit TLittleEndianReader(const std::uint8_t* Bytes) : FBytes(Bytes) {}

  template <class T>
  void operator()(T& Value) {
    Value = GetLittleEndian<T>(FBytes);
    FBytes += sizeof(T);
  }
  template <class T, std::size_t N>
  void operator()(T (&Bytes)[N]) {
    static_assert(sizeof(T) == 1);
    std::memcpy(Bytes, FBytes, N);
    FBytes += N;
  }

private:
  const std::uint8_t* FBytes;
};

class TLittleEndianWriter {
public:
  explicit TLittleEndianWriter(std::uint8_t* Bytes) : FBytes(Bytes) {}

  template <class T>
  void operator()(const T& Value) {
    PutLittleEndian(FBytes, Value);
    FBytes += sizeof(T);
  }
  template <class T, std::size_t N>
  void operator()(const T (&Bytes)[N]) {
    static_assert(sizeof(T) == 1);
    std::memcpy(FBytes, Bytes, N);
    FBytes += N;
  }

private:
  std::uint8_t* FBytes;
};

}  // namespace qdb
