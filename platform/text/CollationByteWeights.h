#pragma once
// CollationByteWeights: what the engine's collation makes of each byte of a code page.
// The collator compares ANSI text with them where a byte decides alone, without ICU.
//
// Reading them from ICU walks every contraction of the root collation, which is most
// of the collator's start-up. For the default code page (Windows-1251) and the ICU
// collation version the engine ships with, they are kept here as ICU gave them; any
// other page or collation version reads them from ICU.

#include <array>
#include <cstdint>

struct UCollator;

namespace plat {

class CodePage;

struct CollationByteWeights {
  // The primary weight of a byte whose character is one collation element with a
  // primary weight and takes part in no contraction; 0 for any other.
  std::array<std::uint16_t, 256> LonePrimary{};
  // Bytes whose character may join the one before it (a contraction's later part, a
  // combining mark): an identical start cannot end just before them.
  std::array<bool, 256> JoinsPrevious{};

  bool operator==(const CollationByteWeights&) const = default;

  // The weights of Page's bytes in Collation (the case-sensitive pinned collation):
  // the kept ones when they were read for both, else read from ICU.
  static CollationByteWeights Of(const UCollator* Collation, const CodePage& Page);
  // Whether Of gives the kept weights.
  static bool AreKept(const UCollator* Collation, const CodePage& Page);
  // Read from ICU.
  static CollationByteWeights Read(const UCollator* Collation, const CodePage& Page);
};

}  // namespace plat
