/*
 * Converts between bytes and Base64 on top of the shared group arithmetic. Encoding takes three
 * bytes at a time and pads the last group; decoding gathers table positions into groups of four
 * and counts the pads to know how many bytes each group yields. The validity check is the one
 * inherited from TStringFormat_HEX.
 */
#include "engine/foundation/formats/StringFormat_MIME64.h"

#include <algorithm>

#include "engine/foundation/formats/SixBitGroups.h"

namespace qdb {

namespace {

// The alphabet, the pad character at position 64, then the separators.
constexpr std::string_view kMime64Table =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    "="
    " $()[]{},;:-_\\*'\"\t\n\r";
constexpr std::uint8_t kPadIndex = 64;
constexpr char kPad = '=';
static_assert(kMime64Table.find(kPad) == kPadIndex);

}  // namespace

TStringFormat_MIME64::TStringFormat_MIME64() : TStringFormat_HEX(fmtMIME64, "MIME Base 64", kMime64Table) {}

std::string TStringFormat_MIME64::ToStr(std::string_view Value) const {
  std::string bytes;
  bytes.reserve(Value.size() / 4 * 3 + 3);
  std::uint8_t values[4];
  int filled = 0;
  int pads = 0;
  // "YQ==" gives the values 24, 16, 0, 0 with two pads, so the group yields one byte, 0x61.
  auto take = [&](std::uint8_t index) {
    if (index == kPadIndex) {
      values[filled++] = 0;
      ++pads;
    } else {
      values[filled++] = index;
    }
    if (filled == 4) {
      // Each "=" of a group stands for one byte less.
      AppendGroupBytes(bytes, values, std::max(0, 3 - pads));
      filled = pads = 0;
    }
  };
  for (char c : Value) {
    const std::uint8_t index = TableIndex(c);
    // Separators lie past position 64 and kNotInTable is 255, so this one test skips both.
    if (index <= kPadIndex) take(index);
  }
  while (filled != 0) take(kPadIndex);
  return bytes;
}

std::string TStringFormat_MIME64::StrTo(std::string_view Value) const {
  const std::string_view alphabet = CharTable().substr(0, 64);
  std::string text;
  text.reserve((Value.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < Value.size(); at += 3) {
    const int count = static_cast<int>(std::min<std::size_t>(3, Value.size() - at));
    AppendSixBitGroup(text, Value.data() + at, count, alphabet);
    // One leftover byte makes two characters and two pads, two bytes make three and one.
    text.append(3 - count, kPad);
  }
  return text;
}

}  // namespace qdb
