#pragma once
// Little-endian fields of the database file, read and written byte by byte, so that
// records keep their stored layout whatever the machine's byte order and alignment.
//
// TLittleEndianReader and TLittleEndianWriter walk one record field after field:
//
//   TLittleEndianWriter w(bytes);
//   w.Put(Header.HeaderSize);      // 2 bytes
//   w.Put(Header.Version);         // 8 bytes, IEEE 754
//   w.PutBytes(Header.Reserved, sizeof Header.Reserved);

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

class TLittleEndianReader {
public:
  explicit TLittleEndianReader(const std::uint8_t* Bytes) : FBytes(Bytes) {}

  template <class T>
  void Get(T& Value) {
    Value = GetLittleEndian<T>(FBytes);
    FBytes += sizeof(T);
  }
  void GetBytes(void* Dest, std::size_t Count) {
    std::memcpy(Dest, FBytes, Count);
    FBytes += Count;
  }

private:
  const std::uint8_t* FBytes;
};

class TLittleEndianWriter {
public:
  explicit TLittleEndianWriter(std::uint8_t* Bytes) : FBytes(Bytes) {}

  template <class T>
  void Put(T Value) {
    PutLittleEndian(FBytes, Value);
    FBytes += sizeof(T);
  }
  void PutBytes(const void* Source, std::size_t Count) {
    std::memcpy(FBytes, Source, Count);
    FBytes += Count;
  }

private:
  std::uint8_t* FBytes;
};

}  // namespace qdb
