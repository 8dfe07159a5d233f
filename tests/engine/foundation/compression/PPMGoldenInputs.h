#pragma once
// The two binary inputs of the PPM coder's golden vectors, remade byte for byte
// instead of stored: records.bin (little-endian 32-byte records with short opaque
// blobs between some of them) and restart.bin (16 KB blocks that alternate between
// pseudo-random bytes and numbered text padded with zeros, enough novel material to
// fill the model memory of modes 1 and 2). Both draw from splitmix64.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace qdb::test {

class TSplitMix64 {
public:
  explicit TSplitMix64(std::uint64_t Seed) : FState(Seed) {}

  std::uint64_t Next() {
    FState += 0x9E3779B97F4A7C15u;
    std::uint64_t z = FState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // A number below N (the modulo's bias does not matter here).
  unsigned Below(unsigned N) { return static_cast<unsigned>(Next() % N); }

private:
  std::uint64_t FState;
};

namespace golden_detail {

template <class T>
void AppendLittleEndian(std::string& Out, T Value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &Value, sizeof(T));
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  Out.append(bytes, sizeof(T));
}

}  // namespace golden_detail

// Each record: id (u32), kind (u16), one flag bit (u16), value (i32), id / 7 (double),
// a name padded to 8 bytes, and the sum of those 28 bytes (u32); every 53rd record is
// followed by 1 to 48 random bytes.
inline std::string GoldenRecords() {
  using golden_detail::AppendLittleEndian;
  static const char* const kNames[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT", "GOLF", "HOTEL"};
  constexpr std::size_t kSize = 65536;
  TSplitMix64 random(0x2EC02D5);
  std::string out;
  for (std::uint32_t i = 0; out.size() < kSize; ++i) {
    const auto kind = static_cast<std::uint16_t>(random.Below(4));
    const auto flag = static_cast<std::uint16_t>(1u << random.Below(16));
    char name[8] = {};
    const char* picked = kNames[random.Below(8)];
    std::memcpy(name, picked, std::strlen(picked));
    std::string record;
    AppendLittleEndian(record, i);
    AppendLittleEndian(record, kind);
    AppendLittleEndian(record, flag);
    AppendLittleEndian(record, static_cast<std::int32_t>((std::int64_t(i) * 7919) % 100003 - 50000));
    AppendLittleEndian(record, i / 7.0);
    record.append(name, sizeof name);
    std::uint32_t sum = 0;
    for (char c : record) sum += static_cast<std::uint8_t>(c);
    AppendLittleEndian(record, sum);
    out += record;
    if (i % 53 == 0)
      for (unsigned n = 1 + random.Below(48); n > 0; --n) out += static_cast<char>(random.Below(256));
  }
  out.resize(kSize);
  return out;
}

inline std::string GoldenRestartMaterial() {
  constexpr std::size_t kSize = 393216, kBlock = 16384;
  constexpr unsigned kEntries = 512, kEntrySize = 11;
  TSplitMix64 random(0x2E57A27);
  std::string out;
  for (unsigned block = 0; out.size() < kSize; ++block) {
    if (block % 2 == 0) {
      for (std::size_t n = 0; n < kBlock; ++n) out += static_cast<char>(random.Below(256));
      continue;
    }
    for (unsigned n = 0; n < kEntries; ++n) {
      char entry[32];
      out.append(entry, std::snprintf(entry, sizeof entry, "%04u:%05u;", block, random.Below(100000)));
    }
    out.append(kBlock - kEntries * kEntrySize, '\0');
  }
  out.resize(kSize);
  return out;
}

}  // namespace qdb::test
