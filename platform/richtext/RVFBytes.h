#pragma once
// Little-endian building blocks of the document stream: TRVFByteWriter appends to a
// byte vector, or only counts the bytes the same writes would take, so that a stream
// can be sized once before it is written and each write is then a copy into place;
// TRVFByteReader reads from a span and raises
// ERVFDamaged when a value does not fit in what is left or is out of its range.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace plat {

class ERVFDamaged {};

class TRVFByteWriter {
public:
  enum TMode { Writing, Counting };
  // Writing takes the memory for Expected bytes at once (the size a counting pass found)
  // and grows only if the writes go past them.
  explicit TRVFByteWriter(TMode Mode = Writing, std::size_t Expected = 0)
      : Bytes(Mode == Counting ? 0 : Expected), FCounting(Mode == Counting) {}

  // What was written (the first Size() bytes); stays empty when counting.
  std::vector<std::uint8_t> Bytes;
  std::size_t Size() const { return FSize; }

  void Signature(const char (&s)[4]) { Raw(s, 4); }
  void U8(std::uint8_t v) { Raw(&v, 1); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void U16(std::uint16_t v) { Raw(&v, 2); }
  void U32(std::uint32_t v) { Raw(&v, 4); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  // A string of 16-bit units in one move, in the host's order as the reader takes it.
  void String(const std::u16string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    Raw(s.data(), s.size() * sizeof(char16_t));
  }
  void Blob(std::span<const std::uint8_t> b) {
    U32(static_cast<std::uint32_t>(b.size()));
    Raw(b.data(), b.size());
  }
  // Starts a record of a 32-bit length; EndRecord fills the length in.
  std::size_t BeginRecord() {
    U32(0);
    return FSize;
  }
  void EndRecord(std::size_t start) {
    if (FCounting) return;
    std::uint32_t length = static_cast<std::uint32_t>(FSize - start);
    std::memcpy(&Bytes[start - 4], &length, 4);  // the project builds for little-endian hosts
  }

private:
  // Copies into the bytes already sized where it can: an insertion at the end per field
  // costs several times the copy of its few bytes.
  void Raw(const void* p, std::size_t n) {
    if (!FCounting && n > 0) {
      if (FSize + n > Bytes.size()) Bytes.resize(FSize + n);
      std::memcpy(Bytes.data() + FSize, p, n);
    }
    FSize += n;
  }

  bool FCounting;
  std::size_t FSize = 0;
};

class TRVFByteReader {
public:
  explicit TRVFByteReader(std::span<const std::uint8_t> Data) : FData(Data) {}

  std::size_t Left() const { return FData.size() - FPos; }
  std::size_t Position() const { return FPos; }

  std::uint8_t U8() { return Take(1)[0]; }
  bool Bool() { return Enum(2) == 1; }
  // A byte below Count.
  std::uint8_t Enum(int Count) {
    std::uint8_t v = U8();
    if (v >= Count) throw ERVFDamaged();
    return v;
  }
  std::uint16_t U16() {
    auto b = Take(2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::uint32_t U32() {
    auto b = Take(4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  // A count of elements that each take at least MinBytes of what is left.
  std::uint32_t Count(std::size_t MinBytes) {
    std::uint32_t n = U32();
    if (std::uint64_t(n) * MinBytes > Left()) throw ERVFDamaged();
    return n;
  }
  // A string of 16-bit units, copied in one move: the stream's order is the host's.
  std::u16string String() {
    const std::span<const std::uint8_t> bytes = Take(std::size_t(Count(2)) * 2);
    std::u16string s(bytes.size() / 2, u'\0');
    std::memcpy(s.data(), bytes.data(), bytes.size());
    return s;
  }
  // The blob's bytes where they lie in the data.
  std::span<const std::uint8_t> Blob() { return Take(Count(1)); }
  // Reads a record of a 32-bit length: Body must take exactly that length.
  template <class F>
  void Record(F&& Body) {
    std::uint32_t length = Count(1);
    std::size_t end = FPos + length;
    TRVFByteReader inner(FData.first(end));
    inner.FPos = FPos;
    Body(inner);
    if (inner.FPos != end) throw ERVFDamaged();
    FPos = end;
  }

private:
  std::span<const std::uint8_t> Take(std::size_t n) {
    if (n > Left()) throw ERVFDamaged();
    auto s = FData.subspan(FPos, n);
    FPos += n;
    return s;
  }

  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
};

}  // namespace plat
